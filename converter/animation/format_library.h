#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

namespace gleam::animation {

// FFmpeg's container library, loaded when the first video is made rather than when the
// program starts: it pulls in some forty shared libraries (network, disc and tracker
// formats) that every start of the movie program would otherwise pay for.
struct FormatLibrary {
  decltype(&avformat_alloc_output_context2) alloc_output_context2;
  decltype(&avformat_free_context) free_context;
  decltype(&avformat_new_stream) new_stream;
  decltype(&avformat_write_header) write_header;
  decltype(&av_interleaved_write_frame) interleaved_write_frame;
  decltype(&av_write_trailer) write_trailer;
  decltype(&avio_alloc_context) io_alloc_context;
  decltype(&avio_context_free) io_context_free;
  decltype(&avio_flush) io_flush;
};

// The loaded library; raises AnimationError when it is missing or lacks a function.
const FormatLibrary& Avformat();

}  // namespace gleam::animation

/*
 * Decodes animated and video files with outside libraries so tests can check them independently:
 * FFmpeg for containers and GIF, libwebp for animated WebP, and a python3 child running Pillow for
 * animated PNG. The FFmpeg paths follow one pattern. They open the input, open a decoder, feed
 * every packet with avcodec_send_packet and pull frames in a drain loop. Then they send a null
 * packet to flush and drain once more. Pictures are converted with swscale to packed RGB or RGBA
 * at the same size, and failures surface as std::runtime_error through Require.
 */
#include "tests/support/animation_decoders.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}
#include <unistd.h>
#include <webp/demux.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace gleam::test_support {

namespace {

// Reads the whole file. A file that cannot be opened yields an empty vector, not an error.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Throws runtime_error carrying the message when the condition is false.
void Require(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

}  // namespace

// Codec names and dimensions come from the stream parameters. All streams are then decoded,
// counting video pictures and collecting the first audio channel as floats.
DecodedVideo DecodeVideo(const std::string& path) {
  DecodedVideo out;
  AVFormatContext* format = nullptr;
  Require(avformat_open_input(&format, path.c_str(), nullptr, nullptr) == 0, "cannot open " + path);
  // The guard closes the input on every exit, including a throw from any Require below.
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> format_guard(
      format, [](AVFormatContext* f) { avformat_close_input(&f); });
  Require(avformat_find_stream_info(format, nullptr) >= 0, "no stream info");
  // One decoder per stream, indexed by stream number, so each packet can be routed by its
  // stream_index.
  std::vector<AVCodecContext*> decoders(format->nb_streams, nullptr);
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                        [](AVPacket* p) { av_packet_free(&p); });
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVCodecParameters* parameters = format->streams[i]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    Require(codec != nullptr, "no decoder");
    decoders[i] = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoders[i], parameters);
    Require(avcodec_open2(decoders[i], codec, nullptr) == 0, "cannot open decoder");
    // When there are several video or audio streams, the last one's values are kept.
    if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
      out.video_codec = codec->name;
      out.width = parameters->width;
      out.height = parameters->height;
    } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
      out.audio_codec = avcodec_get_name(parameters->codec_id);
      out.sample_rate = parameters->sample_rate;
    }
  }
  std::int64_t audio_samples = 0;
  double first_start = 0, last_start = 0;
  // Pulls every frame the decoder has ready. It is called after each packet and again after the
  // flush.
  const auto drain = [&](unsigned index) {
    AVCodecContext* decoder = decoders[index];
    const AVStream* stream = format->streams[index];
    while (avcodec_receive_frame(decoder, frame.get()) == 0) {
      if (decoder->codec_type == AVMEDIA_TYPE_VIDEO) {
        ++out.frames;
        // Start time in seconds, from the timestamp and the stream time base. last_start keeps the
        // maximum so reordered timestamps still give the latest. These feed the duration below: 10
        // pictures starting from 0 to 0.9 s give (0.9 - 0) * 10 / 9 = 1.0 s.
        const double start = frame->best_effort_timestamp * av_q2d(stream->time_base);
        if (out.frames == 1) first_start = start;
        last_start = std::max(last_start, start);
        // Only the first picture is converted, to packed RGB24 at its own size with point
        // sampling. The stride is width * 3, so row y starts at y * width * 3.
        if (out.frames == 1) {
          SwsContext* sws = sws_getContext(
              frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
              frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
          out.first_picture_width = frame->width;
          out.first_picture_rgb.resize(static_cast<std::size_t>(frame->width * frame->height * 3));
          std::uint8_t* planes[1] = {out.first_picture_rgb.data()};
          int strides[1] = {frame->width * 3};
          sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
          sws_freeContext(sws);
        }
      } else if (decoder->codec_type == AVMEDIA_TYPE_AUDIO) {
        audio_samples += frame->nb_samples;
        // Only float audio is accepted. In planar data, plane 0 is the first channel. In
        // interleaved data, index 2 * i picks the first of two interleaved channels.
        Require(frame->format == AV_SAMPLE_FMT_FLTP || frame->format == AV_SAMPLE_FMT_FLT, "sample format");
        const bool planar = frame->format == AV_SAMPLE_FMT_FLTP;
        const float* left = reinterpret_cast<const float*>(frame->data[0]);
        for (int i = 0; i < frame->nb_samples; ++i) out.left.push_back(planar ? left[i] : left[2 * i]);
      }
    }
  };
  // av_read_frame returns a negative value at end of input or on error, and either one ends the
  // loop.
  while (av_read_frame(format, packet.get()) >= 0) {
    const unsigned index = static_cast<unsigned>(packet->stream_index);
    // The packet is unreferenced before draining so the same AVPacket can be reused for the next
    // read.
    avcodec_send_packet(decoders[index], packet.get());
    av_packet_unref(packet.get());
    drain(index);
  }
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    // A null packet puts the decoder into flush mode so delayed frames come out in the final
    // drain. The context is freed afterwards.
    avcodec_send_packet(decoders[i], nullptr);
    drain(i);
    avcodec_free_context(&decoders[i]);
  }
  // WebM stores no picture durations: the pictures are taken as evenly spaced.
  if (out.frames > 1) out.video_seconds = (last_start - first_start) * out.frames / (out.frames - 1);
  // For example, 48000 decoded samples at 48000 Hz give 1 second. Without an audio stream,
  // sample_rate stays 0 and so does audio_seconds.
  if (out.sample_rate > 0) out.audio_seconds = static_cast<double>(audio_samples) / out.sample_rate;
  return out;
}

// Decodes the single stream of a GIF into one full-canvas RGBA picture per decoded frame, each
// with its start time rounded to milliseconds.
DecodedGif DecodeGifWithFfmpeg(const std::string& path) {
  AVFormatContext* format = nullptr;
  Require(avformat_open_input(&format, path.c_str(), nullptr, nullptr) == 0, "cannot open " + path);
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> format_guard(
      format, [](AVFormatContext* f) { avformat_close_input(&f); });
  // An input with any stream count other than one is rejected.
  Require(avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams == 1, "no GIF stream");
  const AVStream* stream = format->streams[0];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  Require(codec != nullptr, "no decoder");
  // Here the decoder is owned by a unique_ptr, so it is freed on every exit.
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> decoder(
      avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
  avcodec_parameters_to_context(decoder.get(), stream->codecpar);
  Require(avcodec_open2(decoder.get(), codec, nullptr) == 0, "cannot open decoder");
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                        [](AVPacket* p) { av_packet_free(&p); });
  DecodedGif out;
  out.width = stream->codecpar->width;
  out.height = stream->codecpar->height;
  const auto drain = [&] {
    while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
      // Each frame gets its own swscale context, built from that frame's size and format and freed
      // right after the conversion.
      SwsContext* sws =
          sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
                         frame->height, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
      DecodedGifFrame decoded;
      // For example, a timestamp of 7 in a 1/100 time base is 0.07 s, stored as 70 ms.
      decoded.start_ms =
          static_cast<int>(std::lround(frame->best_effort_timestamp * av_q2d(stream->time_base) * 1000));
      decoded.rgba.resize(static_cast<std::size_t>(frame->width) * static_cast<std::size_t>(frame->height) *
                          4);
      std::uint8_t* planes[1] = {decoded.rgba.data()};
      int strides[1] = {frame->width * 4};
      sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
      sws_freeContext(sws);
      out.frames.push_back(std::move(decoded));
    }
  };
  while (av_read_frame(format, packet.get()) >= 0) {
    avcodec_send_packet(decoder.get(), packet.get());
    av_packet_unref(packet.get());
    drain();
  }
  // A null packet flushes the decoder so its remaining frames are collected by the last drain.
  avcodec_send_packet(decoder.get(), nullptr);
  drain();
  return out;
}

// Decodes an animated WebP with libwebp's animation decoder, which returns each frame already
// composited onto the full canvas in RGBA.
DecodedWebp DecodeWebp(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadAll(path);
  // data points into bytes, which must outlive both the decoder and the demuxer below.
  WebPData data = {bytes.data(), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  Require(decoder != nullptr, "libwebp cannot read " + path);
  std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> guard(decoder, WebPAnimDecoderDelete);
  WebPAnimInfo info;
  Require(WebPAnimDecoderGetInfo(decoder, &info) != 0, "no animation info");
  DecodedWebp out;
  out.width = static_cast<int>(info.canvas_width);
  out.height = static_cast<int>(info.canvas_height);
  out.loop_count = static_cast<int>(info.loop_count);
  out.frame_count = static_cast<int>(info.frame_count);
  // A separate demuxer is opened only to read the format flags for alpha, and it is deleted right
  // away.
  WebPDemuxer* demuxer = WebPDemux(&data);
  out.has_alpha = (WebPDemuxGetI(demuxer, WEBP_FF_FORMAT_FLAGS) & ALPHA_FLAG) != 0;
  WebPDemuxDelete(demuxer);
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    std::uint8_t* pixels = nullptr;
    int timestamp = 0;
    Require(WebPAnimDecoderGetNext(decoder, &pixels, &timestamp) != 0, "bad frame");
    // The decoder reuses its pixel buffer on the next GetNext, so the canvas is copied here, width
    // * height * 4 bytes.
    out.frames.push_back({timestamp, std::vector<std::uint8_t>(pixels, pixels + out.width * out.height * 4)});
  }
  return out;
}

// Runs a script under python3 that prints a line with size, frame count, loop and mode. It then
// prints one line per frame with the duration and the RGBA bytes as hex, which are parsed back
// here.
std::optional<DecodedPng> DecodePngWithPillow(const std::string& path) {
  // Exit status 77 means Pillow could not be imported. A missing loop key prints -1 and a missing
  // duration prints 0.
  const std::string script =
      "import sys\n"
      "try:\n"
      "  from PIL import Image\n"
      "except ImportError:\n"
      "  sys.exit(77)\n"
      "im = Image.open(sys.argv[1])\n"
      "n = getattr(im, 'n_frames', 1)\n"
      "print(im.width, im.height, n, im.info.get('loop', -1), im.mode)\n"
      "for i in range(n):\n"
      "  im.seek(i)\n"
      "  print(int(round(im.info.get('duration', 0))), im.convert('RGBA').tobytes().hex())\n";
  // Uses /usr/bin/python3 when it is executable, otherwise relies on a PATH lookup.
  const std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  // The script travels in the GLEAM_PROBE environment variable, expanded by the shell, so its
  // quotes and newlines need no escaping. The path is wrapped in single quotes and stderr is
  // discarded.
  const std::string command = python + " -c \"$GLEAM_PROBE\" '" + path + "' 2>/dev/null";
  setenv("GLEAM_PROBE", script.c_str(), 1);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string text;
  char buffer[65536];
  // Reads the child's stdout in 64 KiB chunks until end of file.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  const int status = pclose(pipe);
  // Status 77 maps to nullopt. Any other non-zero exit, or an abnormal end, throws.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return std::nullopt;
  Require(WIFEXITED(status) && WEXITSTATUS(status) == 0, "Pillow cannot read " + path);
  std::istringstream in(text);
  DecodedPng out;
  in >> out.width >> out.height >> out.frames >> out.loop >> out.mode;
  // Each frame line is a duration followed by a hex string, and every two hex digits become one
  // byte: "ff00" gives 255, 0.
  for (int i = 0; i < out.frames; ++i) {
    int duration = 0;
    std::string hex;
    in >> duration >> hex;
    out.durations_ms.push_back(duration);
    std::vector<std::uint8_t> rgba(hex.size() / 2);
    for (std::size_t j = 0; j < rgba.size(); ++j)
      rgba[j] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * j, 2), nullptr, 16));
    out.rgba.push_back(std::move(rgba));
  }
  return out;
}

// Counts sign changes between neighbouring samples, with zero counted as non-negative. Two
// crossings make one cycle, so half the crossings divided by the duration is the frequency. For
// example, 4410 samples at 44100 Hz (0.1 s) with 88 crossings give 44 / 0.1 = 440 Hz. Empty input
// returns 0.
double ZeroCrossingFrequency(const std::vector<float>& samples, int rate) {
  int crossings = 0;
  for (std::size_t i = 1; i < samples.size(); ++i)
    if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
  return samples.empty() ? 0 : crossings / 2.0 / (static_cast<double>(samples.size()) / rate);
}

}  // namespace gleam::test_support

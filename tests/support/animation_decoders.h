#pragma once

// Independent decoders for the animated writers' files: FFmpeg's demuxers and decoders,
// libwebp's demuxer, Pillow.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gleam::test_support {

struct DecodedVideo {
  std::string video_codec, audio_codec;  // FFmpeg's names; empty when the stream is absent
  int width = 0, height = 0;
  int frames = 0;
  double video_seconds = 0;  // pictures times their spacing
  double audio_seconds = 0;  // decoded samples / rate
  int sample_rate = 0;
  std::vector<float> left;  // the first channel, decoded
  // The first picture's pixel at (x, y), as R, G, B.
  std::vector<std::uint8_t> first_picture_rgb;
  int first_picture_width = 0;
};
DecodedVideo DecodeVideo(const std::string& path);

struct DecodedFrame {
  int timestamp_ms = 0;            // end time of the frame
  std::vector<std::uint8_t> rgba;  // the whole canvas after this frame
};
struct DecodedWebp {
  int width = 0, height = 0, loop_count = -1, frame_count = 0;
  bool has_alpha = false;
  std::vector<DecodedFrame> frames;
};
DecodedWebp DecodeWebp(const std::string& path);

// FFmpeg's view of a GIF: every frame's whole canvas (RGBA) with its start time.
struct DecodedGifFrame {
  int start_ms = 0;
  std::vector<std::uint8_t> rgba;
};
struct DecodedGif {
  int width = 0, height = 0;
  std::vector<DecodedGifFrame> frames;
};
DecodedGif DecodeGifWithFfmpeg(const std::string& path);

// Pillow's view of an animated PNG: nullopt when python3 with Pillow is not there.
struct DecodedPng {
  int width = 0, height = 0, frames = 0, loop = -1;
  std::string mode;
  std::vector<int> durations_ms;
  std::vector<std::vector<std::uint8_t>> rgba;  // every frame composed, RGBA
};
std::optional<DecodedPng> DecodePngWithPillow(const std::string& path);

// The frequency of the strongest tone in `samples`, by counting zero crossings.
double ZeroCrossingFrequency(const std::vector<float>& samples, int rate);

}  // namespace gleam::test_support

#pragma once

#include <cstdint>
#include <vector>

namespace gleam::player {

// CodecID of DefineVideoStream.
enum class VideoCodec : std::uint8_t {
  kSorensonH263 = 2,
  kScreenVideo = 3,
  kVp6 = 4,
  kVp6Alpha = 5,
  kScreenVideo2 = 6,
};

// DefineVideoStream and its VideoFrame tags: the encoded frames by frame number (empty for
// frames the movie does not carry).
struct VideoCharacter {
  std::uint16_t frame_count = 0;
  std::uint16_t width = 0;      // pixels
  std::uint16_t height = 0;     // pixels
  std::uint8_t deblocking = 0;  // 0 as the stream says, 1 off, 2.. on at a strength
  bool smoothing = false;
  std::uint8_t codec = 0;  // a VideoCodec value, or an unknown code as stored
  std::vector<std::vector<std::uint8_t>> frames;
};

}  // namespace gleam::player

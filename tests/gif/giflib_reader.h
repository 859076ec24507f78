#pragma once

// Decodes GIF bytes with giflib, an independent decoder, for round-trip checks.

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/bitmap.h"

namespace gleam::gif::testing {

struct DecodedExtension {
  int function = 0;                  // extension label
  std::vector<std::string> blocks;   // data sub-blocks in order
};

struct DecodedFrame {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool interlaced = false;
  imaging::Palette local_colors;     // empty when there is no local table
  std::vector<std::uint8_t> indices; // rows top to bottom
  std::vector<DecodedExtension> extensions;
};

struct DecodedGif {
  int screen_width = 0;
  int screen_height = 0;
  imaging::Palette global_colors;
  std::vector<DecodedFrame> frames;
};

// Throws std::runtime_error with giflib's error code when the data does not decode.
DecodedGif DecodeWithGiflib(const std::string& bytes);

}  // namespace gleam::gif::testing

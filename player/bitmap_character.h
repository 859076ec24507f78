#pragma once

#include <cstdint>
#include <vector>

namespace gleam::player {

// A bitmap character. Lossless bitmaps are decoded at load into premultiplied ARGB pixels
// (one 32-bit value 0xAARRGGBB per pixel, rows top first). JPEG, PNG and GIF data from the
// DefineBits tags is kept encoded (with the movie's JPEG tables merged in) and decoded by
// the renderer; `alpha` then holds the zlib-compressed alpha plane of DefineBitsJPEG3/4.
struct BitmapCharacter {
  enum class Encoding { kPixels, kEncodedImage } encoding = Encoding::kPixels;
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> encoded;
  std::vector<std::uint8_t> alpha;
  // Lossless bitmaps: whether the tag stores alpha (DefineBitsLossless2).
  bool transparent = true;
};

// Largest bitmap accepted, in pixels (larger ones are rejected as corrupt).
inline constexpr std::int64_t kMaxBitmapPixels = 8192LL * 8192LL;

}  // namespace gleam::player

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/alpha_bitmap.h"
#include "imaging/bitmap.h"

namespace gleam::imaging {

struct TgaOptions {
  PixelFormat format = PixelFormat::Bgr24;  // Indexed1 (black and white), Indexed8, Bgr24
  bool rle = false;                         // run-length encoding
};

// Truevision Targa, rows stored top-down. 8-bit: colour-mapped (type 1, RLE 9); 24-bit:
// true colour (type 2, RLE 10); black and white: greyscale type 3 with 1-bit pixels, or with
// RLE type 11 with 8-bit pixels of 0 and 255 (run-length packets count whole pixels, which
// readers only handle for byte-sized pixels). A picture of other colours is brought to
// black and white by luminance with Floyd-Steinberg diffusion.
std::vector<std::uint8_t> EncodeTga(const Bitmap& picture, const TgaOptions& options);
void WriteTga(const std::string& path, const Bitmap& picture, const TgaOptions& options);
// 32-bit true colour (type 2, RLE 10) with 8 bits of straight alpha per pixel.
std::vector<std::uint8_t> EncodeTgaWithAlpha(const AlphaBitmap& picture, bool rle);

}  // namespace gleam::imaging

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/bitmap.h"

namespace gleam::imaging {

struct TgaOptions {
  PixelFormat format = PixelFormat::Bgr24;  // Indexed1 (black and white), Indexed8, Bgr24
  bool rle = false;                         // run-length encoding
};

// Truevision Targa: 1-bit black and white as image type 3/11 with 1-bit pixels, 8-bit as
// colour-mapped type 1/9, 24-bit as true-colour type 2/10. Rows are stored top-down.
std::vector<std::uint8_t> EncodeTga(const Bitmap& picture, const TgaOptions& options);
void WriteTga(const std::string& path, const Bitmap& picture, const TgaOptions& options);

}  // namespace gleam::imaging

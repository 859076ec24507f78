#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/alpha_bitmap.h"
#include "imaging/bitmap.h"

namespace gleam::imaging {

struct PngOptions {
  PixelFormat format = PixelFormat::Indexed8;  // palette at 1/4/8 bits, or 24-bit RGB
};

std::vector<std::uint8_t> EncodePng(const Bitmap& picture, const PngOptions& options);
// 32-bit RGBA with straight (not premultiplied) alpha.
std::vector<std::uint8_t> EncodePngWithAlpha(const AlphaBitmap& picture);
void WritePng(const std::string& path, const Bitmap& picture, const PngOptions& options);

}  // namespace gleam::imaging

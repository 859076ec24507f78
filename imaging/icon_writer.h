#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/alpha_bitmap.h"

namespace gleam::imaging {

struct IconOptions {
  int size = 32;       // 16, 32 or 64: width and height of the icon's one image
  int bit_count = 32;  // 4, 8 or 32
};

// A Windows icon (.ico) with one image. The picture is fitted to size x size (resampled
// with its alpha premultiplied, so transparent pixels do not bleed colour). 32-bit images
// carry the alpha; every image has an AND mask whose set bits are the pixels with alpha
// below 128.
std::vector<std::uint8_t> EncodeIcon(const AlphaBitmap& picture, const IconOptions& options);
void WriteIcon(const std::string& path, const AlphaBitmap& picture, const IconOptions& options);

}  // namespace gleam::imaging

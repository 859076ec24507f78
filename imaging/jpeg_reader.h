#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "imaging/bitmap.h"

namespace gleam::imaging {

// Decodes a JPEG file (greyscale, colour or CMYK-free YCbCr) to a 24-bit bitmap.
Bitmap DecodeJpeg(std::span<const std::uint8_t> bytes);
Bitmap ReadJpeg(const std::string& path);

}  // namespace gleam::imaging

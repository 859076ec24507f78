#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/bitmap.h"

namespace gleam::imaging {

struct BmpOptions {
  PixelFormat format = PixelFormat::Bgr24;  // 1, 4, 8 or 24 bits per pixel
  bool os2 = false;                         // OS/2 1.x header (12-byte core header)
};

// Uncompressed BMP, rows bottom-up. A picture is brought to the format with
// ConvertToFormat (exact for few colours, quantized and dithered otherwise).
std::vector<std::uint8_t> EncodeBmp(const Bitmap& picture, const BmpOptions& options);
void WriteBmp(const std::string& path, const Bitmap& picture, const BmpOptions& options);

}  // namespace gleam::imaging

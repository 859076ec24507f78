#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "imaging/bitmap.h"

namespace gleam::imaging {

// Reads BMP files: Windows (40-byte and later headers) and OS/2 1.x, 1/4/8 bits with a
// palette (returned indexed), 24 and 32 bits (returned 24-bit), uncompressed or with
// bit fields, bottom-up or top-down. Throws ImagingError on anything else or on damage.
Bitmap DecodeBmp(std::span<const std::uint8_t> bytes);
Bitmap ReadBmp(const std::string& path);

}  // namespace gleam::imaging

#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "imaging/bitmap.h"

namespace gleam::imaging {

// Decodes any PNG to a 24-bit bitmap (alpha is dropped, composited onto nothing).
Bitmap DecodePng(std::span<const std::uint8_t> bytes);
Bitmap ReadPng(const std::string& path);

}  // namespace gleam::imaging

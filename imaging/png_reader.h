#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "imaging/bitmap.h"

namespace gleam::imaging {

// Decodes any PNG to a 24-bit bitmap: samples as stored (16-bit ones scaled to 8 bits, no
// gamma conversion), palettes and grey expanded, alpha dropped.
Bitmap DecodePng(std::span<const std::uint8_t> bytes);
Bitmap ReadPng(const std::string& path);

}  // namespace gleam::imaging

#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "imaging/bitmap.h"

namespace gleam::imaging {

// The first frame of a GIF file, drawn onto its logical screen (filled with the
// background colour) and returned as an 8-bit indexed bitmap of the screen's size.
Bitmap DecodeGif(std::span<const std::uint8_t> bytes);
Bitmap ReadGif(const std::string& path);

}  // namespace gleam::imaging

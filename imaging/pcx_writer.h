#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/bitmap.h"

namespace gleam::imaging {

// ZSoft PCX version 5, run-length encoded, 8 bits per pixel with a 256-colour palette at
// the end of the file (a 1-bit picture is written as a 1-bit, one-plane file).
std::vector<std::uint8_t> EncodePcx(const Bitmap& picture);
void WritePcx(const std::string& path, const Bitmap& picture);

}  // namespace gleam::imaging

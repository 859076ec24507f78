#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/bitmap.h"

namespace gleam::imaging {

// ZSoft PCX version 5, run-length encoded, 8 bits per pixel in one plane with the
// 256-colour palette at the end of the file. Other pictures are reduced with ReduceColours.
std::vector<std::uint8_t> EncodePcx(const Bitmap& picture);
void WritePcx(const std::string& path, const Bitmap& picture);

}  // namespace gleam::imaging

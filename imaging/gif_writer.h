#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/bitmap.h"

namespace gleam::imaging {

// A single-image GIF89a file of up to 256 colours (8 bits per pixel in the file's colour
// table; fewer colours keep a smaller table). A 24-bit picture is reduced with
// ReduceColours.
std::vector<std::uint8_t> EncodeGif(const Bitmap& picture);
void WriteGif(const std::string& path, const Bitmap& picture);

}  // namespace gleam::imaging

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/bitmap.h"

namespace gleam::imaging {

// Multipage PCX (DCX) holding the picture as its one page, encoded as by EncodePcx.
std::vector<std::uint8_t> EncodeDcx(const Bitmap& picture);
void WriteDcx(const std::string& path, const Bitmap& picture);

}  // namespace gleam::imaging

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/bitmap.h"

namespace gleam::imaging {

enum class PnmKind {
  kPixmap,   // PPM, binary P6
  kGreymap,  // PGM, binary P5 (grey by the weights 299/587/114)
  kBitmap,   // PBM, binary P4 (black and white, dithered when the picture has more colours)
  kAny,      // PXM: P4 for a 1-bit picture, P5 for a grey one, P6 otherwise
};

std::vector<std::uint8_t> EncodePnm(const Bitmap& picture, PnmKind kind);
void WritePnm(const std::string& path, const Bitmap& picture, PnmKind kind);

}  // namespace gleam::imaging

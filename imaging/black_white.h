#pragma once

#include "imaging/bitmap.h"

namespace gleam::imaging {

// A 1-bit picture with the palette {black, white}: a two-colour picture keeps its pixels
// (its darker colour becoming black), others are reduced with Floyd-Steinberg diffusion.
Bitmap ToBlackWhite(const Bitmap& picture);

// 299/587/114 luminance of a colour, 0..255.
inline int Luminance(Rgb c) {
  return (299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000;
}

}  // namespace gleam::imaging

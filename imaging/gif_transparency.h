#pragma once

// The transparent palette entry of a GIF image made from a picture with alpha: shared by the
// still GIF writer and the animated GIF.

#include <cstdint>
#include <vector>

#include "imaging/bitmap.h"

namespace gleam::imaging {

// Pixels whose alpha lies below this are transparent in a GIF; the rest are opaque.
inline constexpr std::uint8_t kGifAlphaThreshold = 128;

// `alpha` holds one byte per pixel of the picture, row by row from the top.
inline bool IsClearInGif(const std::vector<std::uint8_t>& alpha, std::size_t pixel) {
  return alpha[pixel] < kGifAlphaThreshold;
}

// Gives the clear pixels of a 24-bit picture the colour of its first opaque pixel (black
// when there is none), so that a colour reduction spends no palette entry on them.
void FillClearPixels(Bitmap& picture, const std::vector<std::uint8_t>& alpha);

// Gives the clear pixels of an 8-bit picture one palette entry of their own and returns its
// index: a new black entry when the palette has room, otherwise its least used colour,
// whose opaque pixels take the nearest other colour.
int ReserveTransparentIndex(Bitmap& indexed, const std::vector<std::uint8_t>& alpha);

}  // namespace gleam::imaging

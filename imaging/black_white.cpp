/*
 * Produces a black-and-white 1-bit picture by reducing to two colours and then reassigning each
 * palette entry to black or white by luminance.
 */
#include "imaging/black_white.h"

#include "imaging/colour_reduction.h"

namespace gleam::imaging {

Bitmap ToBlackWhite(const Bitmap& picture) {
  Bitmap two = ReduceColours(picture, PixelFormat::Indexed1);
  const Palette& palette = two.palette();
  const Palette black_white{{0, 0, 0}, {255, 255, 255}};
  if (palette == black_white) return two;
  // Exact two-colour pictures come with their own palette: map each entry by luminance.
  int white[2] = {0, 1};
  if (palette.size() == 2) {
    // For the sorted palette {green (0,255,0), red (255,0,0)}, the luminances are 150 and 76, so
    // green becomes white and red black; equal luminance keeps the order.
    const bool first_darker = Luminance(palette[0]) <= Luminance(palette[1]);
    white[0] = first_darker ? 0 : 1;
    white[1] = first_darker ? 1 : 0;
  } else if (palette.size() == 1) {
    white[0] = white[1] = Luminance(palette[0]) >= 128 ? 1 : 0;
  }
  for (int y = 0; y < two.height(); ++y) {
    for (int x = 0; x < two.width(); ++x) two.set_index(x, y, white[two.index(x, y)]);
  }
  two.palette() = black_white;
  return two;
}

}  // namespace gleam::imaging

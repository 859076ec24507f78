#pragma once

#include "imaging/bitmap.h"

namespace gleam::imaging {

// Xiaolin Wu's colour quantizer: splits the colour cube (5 bits per channel histogram)
// into at most `max_colours` boxes, each cut chosen to minimise the summed variance, and
// returns the mean colour of every box. `picture` is 24-bit.
Palette WuPalette(const Bitmap& picture, int max_colours);

}  // namespace gleam::imaging

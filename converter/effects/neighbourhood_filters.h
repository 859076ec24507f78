#pragma once

#include "imaging/bitmap.h"

namespace gleam::effects {

// Filters that read neighbouring pixels. They work in place on the frame's pixels and
// visit them in the working frame's storage order: from the bottom row of the picture
// to the top row, each row left to right. A neighbour already visited in the same pass
// contributes its new value. Coordinates outside the picture are clamped to its edge.

// Horizontal relief: c(x) = (c(x+1) + 255 - c(x)) div 2; the last pixel of a row becomes 127.
void Emboss(imaging::Bitmap& frame);

// Three passes, d = 1, 2, 3: c = (sum of the four neighbours at (x±d, y±d)) div 4.
void Blur(imaging::Bitmap& frame);

// One pass, d = 1: c = clamp((10*c - S) / 6) with S the sum of the four diagonal
// neighbours; the division truncates toward zero.
void Sharpen(imaging::Bitmap& frame);

}  // namespace gleam::effects

#pragma once

#include "imaging/bitmap.h"

namespace gleam::effects {

// Monochrome noise: one draw r in -25..24 per pixel from the process-wide generator
// (RandomBelow(50) - 25), added to all three channels and clamped. Pixels are drawn for
// in storage order: bottom row of the picture first, each row left to right.
void Noise(imaging::Bitmap& frame);

}  // namespace gleam::effects

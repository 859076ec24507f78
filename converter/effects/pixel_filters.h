#pragma once

#include "imaging/bitmap.h"

namespace gleam::effects {

// Per-pixel filters on a 24-bit frame. Each pixel is changed from its own value alone,
// so the visiting order does not matter.

// g = (21*R + 71*G + 8*B) div 100; R = G = B = g.
void GrayScale(imaging::Bitmap& frame);

// c = 255 - c.
void Invert(imaging::Bitmap& frame);

// Screen blend of the frame with itself: c = 255 - ((255 - c) * (255 - c) div 256).
void Brighten(imaging::Bitmap& frame);

}  // namespace gleam::effects

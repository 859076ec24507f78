#pragma once

#include "imaging/bitmap.h"

namespace gleam::effects {

// Reduces the frame to black (0,0,0) and white (255,255,255) by nearest-colour mapping
// without diffusion: white when 77*R + 150*G + 29*B > 32512. The frame stays 24-bit.
void BlackWhite(imaging::Bitmap& frame);

}  // namespace gleam::effects

#pragma once

#include "converter/gif/palette_types.h"
#include "imaging/bitmap.h"

namespace gleam::effects {

// The GIF encoder's black-and-white reduction of a 24-bit picture, through a one-frame
// GIF document: a pixel is white when
// 77*R + 150*G + 29*B > 32512, else black, after the error diffusion of `diffusion`
// (dfNone: plain nearest-colour mapping). Returns a 1-bit picture with the palette
// black, white.
imaging::Bitmap ReduceToBlackWhite(const imaging::Bitmap& picture, gif::TDiffusionMode diffusion);

// The "Black/White" effect: the frame is reduced without diffusion and keeps its 24-bit
// format, holding only (0,0,0) and (255,255,255).
void BlackWhite(imaging::Bitmap& frame);

}  // namespace gleam::effects

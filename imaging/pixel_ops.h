#pragma once

#include "imaging/bitmap.h"

namespace gleam::imaging {

// In-place processing of a 24-bit picture (ImagingError for other formats).

// Weighted grey: g = (21 R + 71 G + 8 B) div 100, then R = G = B = g.
void ConvertToGray(Bitmap& picture);

// Every channel c becomes 255 - c.
void Negative(Bitmap& picture);

// Merges an opaque copy of the picture laid over itself with the screen blend:
// c becomes 255 - ((255 - c) * (255 - c) div 256). 0 gives 1, 128 gives 192, 255 stays.
void ScreenBlendWithSelf(Bitmap& picture);

}  // namespace gleam::imaging

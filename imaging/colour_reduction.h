#pragma once

#include "imaging/bitmap.h"

namespace gleam::imaging {

// Brings any picture to an indexed format (Indexed1, Indexed4 or Indexed8).
//  - A picture of at most 2, 16 or 256 distinct colours keeps them exactly: the palette
//    holds exactly those colours and every pixel maps to its own colour.
//  - Otherwise the palette is chosen by Wu's variance-minimising colour quantizer (for
//    Indexed1: black and white) and pixels are mapped with Floyd-Steinberg error
//    diffusion.
// An indexed source already in the target format is returned unchanged.
Bitmap ReduceColours(const Bitmap& source, PixelFormat target);

// Converts to `target` whatever it is: 24-bit expands palettes, indexed targets go
// through ReduceColours.
Bitmap ConvertToFormat(const Bitmap& source, PixelFormat target);

// True when the bitmap shows only shades of grey (R = G = B everywhere).
bool IsGreyscale(const Bitmap& picture);

}  // namespace gleam::imaging

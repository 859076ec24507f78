#pragma once

#include "converter/gif/palette_types.h"
#include "imaging/bitmap.h"

namespace gleam::gif {

// Reduces a picture to an 8-bit palette bitmap of the same size: the palette is built by
// `method` (for `palOctree` from the picture, with 2^bits entries; for `palCustom` a copy of
// `custom_palette`), and every pixel, in the serpentine order of the diffusion engine, is
// mapped through the method's lookup. `palNone` returns a 24-bit copy.
//
// A method or diffusion value outside its enumeration, bits outside 1..8 for the octree, or
// a palette without entries give an empty bitmap. An empty source fails with
// "Invalid image dimensions".
imaging::Bitmap ReduceToPalette(const imaging::Bitmap& source, TPaletteMethod method,
                                TDiffusionMode diffusion, int bits,
                                const imaging::Palette* custom_palette = nullptr);

}  // namespace gleam::gif

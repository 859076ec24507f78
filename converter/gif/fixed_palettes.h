#pragma once

#include "imaging/bitmap.h"

namespace gleam::gif {

// The palettes that do not depend on the picture.
imaging::Palette WebCubePalette();     // 216 entries, entry 36r + 6g + b = (51r, 51g, 51b)
imaging::Palette BlackWhitePalette();  // black, white
imaging::Palette SystemGrayPalette();  // greys 0, 128, 192, 255
imaging::Palette GrayRampPalette();    // 256 greys, entry i = (i, i, i)
imaging::Palette System20Palette();    // the 20 colours of the classic default stock palette
// The classic 256-colour halftone palette: the first ten stock colours, the 216-colour web
// cube, 20 extra greys, the last ten stock colours.
imaging::Palette HalftonePalette();

}  // namespace gleam::gif

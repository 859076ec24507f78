#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/alpha_bitmap.h"
#include "imaging/bitmap.h"
#include "imaging/gif_transparency.h"

namespace gleam::imaging {

// A single-image GIF89a file of up to 256 colours (8 bits per pixel in the file's colour
// table; fewer colours keep a smaller table). A 24-bit picture is reduced with
// ReduceColours.
std::vector<std::uint8_t> EncodeGif(const Bitmap& picture);
void WriteGif(const std::string& path, const Bitmap& picture);

// A GIF89a whose pixels below kGifAlphaThreshold take one palette entry marked transparent
// in the image's graphic control extension. The other pixels are brought to at most 255
// colours (a 256-colour reduction gives up its least used colour to the transparent entry).
std::vector<std::uint8_t> EncodeGifWithAlpha(const AlphaBitmap& picture);

}  // namespace gleam::imaging

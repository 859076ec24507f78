#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/bitmap.h"

namespace gleam::imaging {

enum class Jpeg2000Container { kJp2, kCodestream };  // .jp2 file or bare .j2k code stream

// Lossless (reversible 5/3 wavelet) JPEG 2000 of the picture's 24-bit colour.
std::vector<std::uint8_t> EncodeJpeg2000(const Bitmap& picture, Jpeg2000Container container);
void WriteJpeg2000(const std::string& path, const Bitmap& picture, Jpeg2000Container container);

}  // namespace gleam::imaging

#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "imaging/bitmap.h"

namespace gleam::imaging {

// Decodes the kind of PNG that picture sequences are nearly always made of (8-bit RGB or RGBA,
// not interlaced) with libdeflate, several times faster than libpng's zlib inflate, into a
// 24-bit bitmap exactly as libpng would (alpha dropped). Every chunk's checksum and the zlib
// stream's are checked. Returns nothing for any other kind of file and for anything unusual
// or damaged, so that the caller decodes it with libpng, whose picture or error then stands.
std::optional<Bitmap> DecodeCommonPng(std::span<const std::uint8_t> bytes);

}  // namespace gleam::imaging

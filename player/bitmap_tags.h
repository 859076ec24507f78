#pragma once

#include <cstdint>
#include <vector>

#include "player/bitmap_character.h"

namespace gleam::player {

class SwfReader;

// Readers of the bitmap definition tags; `reader` is positioned after the character id.
BitmapCharacter ParseDefineBits(SwfReader& reader, const std::vector<std::uint8_t>& jpeg_tables);
BitmapCharacter ParseDefineBitsJpeg2(SwfReader& reader);
BitmapCharacter ParseDefineBitsJpeg3(SwfReader& reader, bool has_deblocking);  // JPEG3 / JPEG4
BitmapCharacter ParseDefineBitsLossless(SwfReader& reader, bool with_alpha);

// Makes JPEG data from SWF tags decodable by a standard decoder: drops the leading
// FF D9 FF D8 that some tools write and the end/start markers between the tables and the
// image when both come in one stream.
std::vector<std::uint8_t> NormaliseJpeg(const std::vector<std::uint8_t>& data);

}  // namespace gleam::player

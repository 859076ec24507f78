#pragma once

#include <cstdint>

#include "converter/gif/palette_types.h"

namespace gleam::gif {

// Which encoder compresses a frame's indices. Held in one byte.
enum TGIFEncoding : std::uint8_t {
  encLZW = 0,        // TLZWEncoder, the GIF89a LZW code stream
  encRunLength = 1,  // TRLEEncoder, LZW-decodable data without string matching
};

// Process-wide settings copied into every TGIFImage when it is created. Changing one later
// leaves documents that already exist alone.
inline TPaletteMethod DefaultPaletteMethod = palWebCube;
inline std::int32_t DefaultPaletteBits = 8;
inline TDiffusionMode DefaultDiffusionMode = dfNone;
inline TGIFEncoding DefaultEncoding = encLZW;

}  // namespace gleam::gif

#pragma once

// A frame's own colour table for the "Fine" quality: when the pixels a frame draws lie far
// from the global palette (pictures whose colours drift away from the sequence's average),
// the frame may carry a palette chosen from just those pixels.

#include <cstdint>
#include <string>
#include <vector>

#include "converter/gif/fine_palette.h"
#include "converter/gif/shown_frame.h"

namespace gleam::gif {

// Root mean square Oklab error of the drawn pixels above which a frame tries a palette of its own.
inline constexpr float kLocalPaletteMinError = 0.02f;

struct EncodedFrame {
  imaging::Palette local_palette;  // empty: the frame uses the global palette
  int local_bits = 0;              // colour table bits of the local palette
  int transparent_index = -1;      // the index that leaves a pixel as shown, -1: none
  std::string image_data;          // LZW code size and data sub-blocks
};

// Compresses `update` (indices into the global palette of `bits` bits, `global_transparent`
// for pixels left as shown), trying a local palette for it when its drawn pixels map poorly
// to `global`; the local palette is kept when the frame gets smaller or its error falls
// clearly (only when `try_local`). `bgr`: the whole picture, rows of `width` pixels.
EncodedFrame EncodeFineFrame(const FrameUpdate& update, const std::uint8_t* bgr, int width,
                             const PaletteMatcher& global, int global_transparent, int bits, bool try_local);

// LZW image data of `indices` (a rectangle of `width` x `height`) for a table of `bits` bits.
std::string CompressIndices(const std::vector<std::uint8_t>& indices, int width, int height, int bits);

int ColourTableBits(int entries);

}  // namespace gleam::gif

#pragma once

// Whole-picture scans for the common pairs of diffusion engine and colour lookup. They give
// exactly the indices of the engine-per-pixel drive in ReduceToPalette (same serpentine
// order, same integer arithmetic), but call a concrete lookup directly and keep the error
// state in registers, which makes them several times faster.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/bitmap.h"

namespace gleam::gif {

// Nearest colour only (dfNone), serpentine order.
template <typename Lookup>
void ScanNearest(const imaging::Bitmap& bgr24, Lookup& lookup, imaging::Bitmap& result) {
  const int width = bgr24.width();
  imaging::Rgb chosen;
  for (int y = 0; y < bgr24.height(); ++y) {
    const std::uint8_t* source = bgr24.row(y);
    std::uint8_t* target = result.row(y);
    const bool forward = y % 2 == 0;
    for (int k = 0; k < width; ++k) {
      const int x = forward ? k : width - 1 - k;
      const std::uint8_t* pixel = source + 3 * static_cast<std::ptrdiff_t>(x);
      target[x] = static_cast<std::uint8_t>(lookup.Lookup(pixel[2], pixel[1], pixel[0], chosen));
    }
  }
}

// Floyd-Steinberg diffusion as TFloydSteinbergDitherer does it: one error row of W + 2
// cells per channel (interleaved here), the cursor starting at cell 0 on a left-to-right
// row and at cell W + 1 on a right-to-left row, and the current, below and below-previous
// errors carried along the row. A zero error leaves the cell, below and below-previous.
template <typename Lookup>
void ScanFloydSteinberg(const imaging::Bitmap& bgr24, Lookup& lookup, imaging::Bitmap& result) {
  const int width = bgr24.width();
  std::vector<std::int32_t> cells(3 * (static_cast<std::size_t>(width) + 2), 0);
  std::int32_t* const row = cells.data();
  imaging::Rgb chosen;
  for (int y = 0; y < bgr24.height(); ++y) {
    const std::uint8_t* source = bgr24.row(y);
    std::uint8_t* target = result.row(y);
    const int step = y % 2 == 0 ? 1 : -1;
    int x = step > 0 ? 0 : width - 1;
    std::int32_t* cell = row + 3 * (step > 0 ? 0 : width + 1);
    const std::ptrdiff_t cell_step = 3 * step;
    std::int32_t current[3] = {0, 0, 0};
    std::int32_t below[3] = {0, 0, 0};
    std::int32_t below_previous[3] = {0, 0, 0};
    for (int k = 0; k < width; ++k, x += step, cell += cell_step) {
      const std::uint8_t* pixel = source + 3 * static_cast<std::ptrdiff_t>(x);
      const int input[3] = {pixel[2], pixel[1], pixel[0]};
      int value[3];
      for (int c = 0; c < 3; ++c) value[c] = std::clamp(input[c] + (cell[c] + current[c] + 8) / 16, 0, 255);
      target[x] = static_cast<std::uint8_t>(lookup.Lookup(static_cast<std::uint8_t>(value[0]),
                                                          static_cast<std::uint8_t>(value[1]),
                                                          static_cast<std::uint8_t>(value[2]), chosen));
      const int palette_value[3] = {chosen.r, chosen.g, chosen.b};
      for (int c = 0; c < 3; ++c) {
        const std::int32_t error = value[c] - palette_value[c];
        current[c] = 7 * error;
        if (error == 0) continue;
        cell[c] = below_previous[c] + 3 * error;
        below_previous[c] = below[c] + 5 * error;
        below[c] = error;
      }
    }
    for (int c = 0; c < 3; ++c) cell[c] = below_previous[c];
  }
}

}  // namespace gleam::gif

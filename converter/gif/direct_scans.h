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

// The running errors of one channel of a Floyd-Steinberg row.
struct DiffusionChannel {
  std::int32_t current = 0;
  std::int32_t below = 0;
  std::int32_t below_previous = 0;

  int Corrected(int input, std::int32_t cell) const {
    return std::clamp(input + (cell + current + 8) / 16, 0, 255);
  }
  // Spreads error = value - chosen. A zero error leaves the cell, below and below-previous;
  // the choice is made with a mask rather than a branch, as whether the error is zero
  // follows the picture's noise.
  void Spread(std::int32_t error, std::int32_t& cell) {
    const std::int32_t keep = error == 0 ? -1 : 0;
    current = 7 * error;
    cell = (cell & keep) | ((below_previous + 3 * error) & ~keep);
    below_previous = (below_previous & keep) | ((below + 5 * error) & ~keep);
    below = (below & keep) | error;
  }
};

// Floyd-Steinberg diffusion as TFloydSteinbergDitherer does it: one error row of W + 2
// cells per channel (interleaved here), the cursor starting at cell 0 on a left-to-right
// row and at cell W + 1 on a right-to-left row, and the current, below and below-previous
// errors carried along the row.
template <typename Lookup>
void ScanFloydSteinberg(const imaging::Bitmap& bgr24, Lookup& lookup, imaging::Bitmap& result) {
  const int width = bgr24.width();
  std::vector<std::int32_t> cells(3 * (static_cast<std::size_t>(width) + 2), 0);
  imaging::Rgb chosen;
  for (int y = 0; y < bgr24.height(); ++y) {
    const std::uint8_t* source = bgr24.row(y);
    std::uint8_t* target = result.row(y);
    const int step = y % 2 == 0 ? 1 : -1;
    int x = step > 0 ? 0 : width - 1;
    std::int32_t* cell = cells.data() + 3 * (step > 0 ? 0 : width + 1);
    const std::ptrdiff_t cell_step = 3 * step;
    DiffusionChannel red;
    DiffusionChannel green;
    DiffusionChannel blue;
    for (int k = 0; k < width; ++k, x += step, cell += cell_step) {
      const std::uint8_t* pixel = source + 3 * static_cast<std::ptrdiff_t>(x);
      const int r = red.Corrected(pixel[2], cell[0]);
      const int g = green.Corrected(pixel[1], cell[1]);
      const int b = blue.Corrected(pixel[0], cell[2]);
      target[x] = static_cast<std::uint8_t>(lookup.Lookup(
          static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b), chosen));
      red.Spread(r - chosen.r, cell[0]);
      green.Spread(g - chosen.g, cell[1]);
      blue.Spread(b - chosen.b, cell[2]);
    }
    cell[0] = red.below_previous;
    cell[1] = green.below_previous;
    cell[2] = blue.below_previous;
  }
}

}  // namespace gleam::gif

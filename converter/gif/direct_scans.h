#pragma once

// Whole-picture scans for the common pairs of diffusion engine and colour lookup. They give
// exactly the indices of the engine-per-pixel drive in ReduceToPalette (same serpentine
// order, same integer arithmetic), but call a concrete lookup directly and keep the error
// state in registers, which makes them several times faster.

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "converter/gif/color_lookup.h"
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

// ---- Floyd-Steinberg onto the web cube
//
// The cube is separable, so each channel diffuses on its own, and the whole step from the
// unclamped corrected value u = input + (cell + 7e' + 8) / 16 (e' the previous pixel's
// error) to the channel's error and its share of the index depends on u alone.
// Bounds of u: the error v - 51 * ((v + 3) / 51) of a clamped v lies in -3..47, so below is
// in -3..47, below-previous (below + 5e) in -18..282, a cell (below-previous + 3e) in
// -27..423 and 7e' in -21..329; the numerator cell + 7e' + 8 is then in -40..760, its
// quotient in -2..47 and u in -2..302.
struct WebCubeSteps {
  static constexpr int kLowest = -2;
  static constexpr int kHighest = 255 + 760 / 16;
  static constexpr int kCount = kHighest - kLowest + 1;
  // Below and below-previous travel together in one 64-bit word, below-previous + 18 in
  // the high half and below + 3 in the low half, both never negative.
  static constexpr std::int64_t kBelowBias = 3;
  static constexpr std::int64_t kBelowPreviousBias = 18;

  // Indexed by u - kLowest.
  std::array<std::int64_t, kCount> error{};  // e = clamp(u) - chosen
  // 7e + 8: the error carried to the next pixel of the row with the rounding term added
  std::array<std::int64_t, kCount> carried{};
  std::array<std::int64_t, kCount> cell_offset{};  // 3e - 18: added to the high half gives the cell
  // Added to the pair shifted up by 32 bits: below-previous becomes below + 5e and below e.
  std::array<std::int64_t, kCount> pair_step{};
  std::array<std::int64_t, kCount> red_part{};    // 36 * level
  std::array<std::int64_t, kCount> green_part{};  // 6 * level
  std::array<std::int64_t, kCount> blue_part{};   // level

  static constexpr std::int64_t Pair(std::int64_t below_previous, std::int64_t below) {
    return ((below_previous + kBelowPreviousBias) << 32) + (below + kBelowBias);
  }
  static constexpr std::int64_t BelowPrevious(std::int64_t pair) { return (pair >> 32) - kBelowPreviousBias; }

  static constexpr WebCubeSteps Make() {
    WebCubeSteps steps;
    for (int u = kLowest; u <= kHighest; ++u) {
      const int value = std::clamp(u, 0, 255);
      const int level = (value + 3) / 51;
      const std::int64_t error = value - 51 * level;
      const int slot = u - kLowest;
      steps.error[slot] = error;
      steps.carried[slot] = 7 * error + 8;
      steps.cell_offset[slot] = 3 * error - kBelowPreviousBias;
      steps.pair_step[slot] = ((5 * error + kBelowPreviousBias - kBelowBias) << 32) + (error + kBelowBias);
      steps.red_part[slot] = 36 * level;
      steps.green_part[slot] = 6 * level;
      steps.blue_part[slot] = level;
    }
    return steps;
  }
};

inline constexpr WebCubeSteps kWebCubeSteps = WebCubeSteps::Make();

// When `error` is not zero: cell = new_cell and pair = new_pair; otherwise both stay.
// Conditional moves rather than a branch, as whether the error is zero follows the
// picture's noise (the compiler turns the plain form into a branch).
inline void MoveIfNonZero(std::int64_t error, std::int64_t new_cell, std::int64_t new_pair,
                          std::int64_t& cell, std::int64_t& pair) {
#if defined(__GNUC__) && defined(__x86_64__)
  asm("test %[e], %[e]\n\tcmovne %[nc], %[c]\n\tcmovne %[np], %[p]"
      : [c] "+r"(cell), [p] "+r"(pair)
      : [e] "r"(error), [nc] "r"(new_cell), [np] "r"(new_pair)
      : "cc");
#else
  if (error != 0) {
    cell = new_cell;
    pair = new_pair;
  }
#endif
}

// One channel's running errors along a row, stepping through kWebCubeSteps.
struct WebCubeChannel {
  std::int64_t carried = 8;                      // no error yet, plus the rounding term
  std::int64_t pair = WebCubeSteps::Pair(0, 0);  // below-previous and below

  // The table slot of the corrected value; the only arithmetic on the chain from one
  // pixel's error to the next pixel's.
  std::int64_t Slot(std::int64_t input, std::int64_t cell) const {
    const std::int64_t u = input + (cell + carried) / 16;
    assert(u >= WebCubeSteps::kLowest && u <= WebCubeSteps::kHighest);
    return u - WebCubeSteps::kLowest;
  }
  // A zero error leaves the cell, below and below-previous as they are; otherwise the cell
  // becomes below-previous + 3e, below-previous below + 5e and below e.
  void Spread(std::int64_t slot, std::int64_t& cell) {
    carried = kWebCubeSteps.carried[slot];
    std::int64_t cell_value = cell;
    MoveIfNonZero(
        kWebCubeSteps.error[slot], (pair >> 32) + kWebCubeSteps.cell_offset[slot],
        static_cast<std::int64_t>(static_cast<std::uint64_t>(pair) << 32) + kWebCubeSteps.pair_step[slot],
        cell_value, pair);
    cell = cell_value;
  }
  std::int64_t BelowPrevious() const { return WebCubeSteps::BelowPrevious(pair); }
};

// One row of the web-cube scan in the direction kStep; `cell` is the error cell of the
// row's first pixel in scan order. Returns the cell one past the row's last pixel.
template <int kStep>
std::int64_t* ScanWebCubeRow(const std::uint8_t* pixel, std::uint8_t* target, int width, std::int64_t* cell,
                             WebCubeChannel& red, WebCubeChannel& green, WebCubeChannel& blue) {
  for (int k = 0; k < width; ++k, pixel += 3 * kStep, target += kStep, cell += 3 * kStep) {
    const std::int64_t r = red.Slot(pixel[2], cell[0]);
    const std::int64_t g = green.Slot(pixel[1], cell[1]);
    const std::int64_t b = blue.Slot(pixel[0], cell[2]);
    *target = static_cast<std::uint8_t>(kWebCubeSteps.red_part[r] + kWebCubeSteps.green_part[g] +
                                        kWebCubeSteps.blue_part[b]);
    red.Spread(r, cell[0]);
    green.Spread(g, cell[1]);
    blue.Spread(b, cell[2]);
  }
  return cell;
}

// The same indices as the generic scan with TNetscapeColorLookup (and as the engine), with
// the clamp, the cube level, the chosen value and the error read from one table per channel.
template <>
inline void ScanFloydSteinberg(const imaging::Bitmap& bgr24, TNetscapeColorLookup&, imaging::Bitmap& result) {
  const int width = bgr24.width();
  const std::ptrdiff_t last = width - 1;
  std::vector<std::int64_t> cells(3 * (static_cast<std::size_t>(width) + 2), 0);
  for (int y = 0; y < bgr24.height(); ++y) {
    WebCubeChannel red;
    WebCubeChannel green;
    WebCubeChannel blue;
    std::int64_t* end;
    if (y % 2 == 0) {
      end = ScanWebCubeRow<1>(bgr24.row(y), result.row(y), width, cells.data(), red, green, blue);
    } else {
      end = ScanWebCubeRow<-1>(bgr24.row(y) + 3 * last, result.row(y) + last, width,
                               cells.data() + 3 * (last + 2), red, green, blue);
    }
    end[0] = red.BelowPrevious();
    end[1] = green.BelowPrevious();
    end[2] = blue.BelowPrevious();
  }
}

}  // namespace gleam::gif

/*
 * Builds error-diffusion ditherers from fixed kernel tables. The constructor sizes a set of
 * rolling error rows from the kernel. Process quantises one pixel through the colour lookup and
 * spreads its error ahead along the scan direction. NextLine must be called between rows: it
 * recycles the current error row and reverses the scan, so rows alternate left-to-right and
 * right-to-left.
 */
#include "converter/gif/kernel_ditherers.h"

#include <algorithm>
#include <cstdlib>

namespace gleam::gif {
namespace {

// Stucki, over 42.
constexpr DiffusionTap kStucki[] = {
    {0, 1, 8},  {0, 2, 4},                                    //
    {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},  //
    {2, -2, 1}, {2, -1, 2}, {2, 0, 4}, {2, 1, 2}, {2, 2, 1},
};

// Sierra (three rows), over 32.
constexpr DiffusionTap kSierra[] = {
    {0, 1, 5},  {0, 2, 3},                                    //
    {1, -2, 2}, {1, -1, 4}, {1, 0, 5}, {1, 1, 4}, {1, 2, 2},  //
    {2, -1, 2}, {2, 0, 3},  {2, 1, 2},
};

// Jarvis, Judice and Ninke, over 48.
constexpr DiffusionTap kJarvisJudiceNinke[] = {
    {0, 1, 7},  {0, 2, 5},                                    //
    {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5}, {1, 2, 3},  //
    {2, -2, 1}, {2, -1, 3}, {2, 0, 5}, {2, 1, 3}, {2, 2, 1},
};

// Stevenson and Arce, over 200.
constexpr DiffusionTap kStevensonArce[] = {
    {0, 2, 32},                                        //
    {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16},  //
    {2, -2, 12}, {2, 0, 26},  {2, 2, 12},              //
    {3, -3, 5},  {3, -1, 12}, {3, 1, 12}, {3, 3, 5},
};

// Burkes, over 32.
constexpr DiffusionTap kBurkes[] = {
    {0, 1, 8},  {0, 2, 4},  //
    {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},
};

}  // namespace

TKernelDitherer::TKernelDitherer(int width, TColorLookup& lookup, std::span<const DiffusionTap> kernel,
                                 int divisor)
    : TDitherEngine(width, lookup), kernel_(kernel.begin(), kernel.end()), divisor_(divisor) {
  // The row count is the deepest rows_ahead plus one, and the margin is the largest |step|, so
  // every tap lands inside a row of width + 2 * margin. For Stucki that gives 3 rows and a margin
  // of 2.
  int rows = 1;
  margin_ = 0;
  for (const DiffusionTap& tap : kernel_) {
    rows = std::max(rows, tap.rows_ahead + 1);
    margin_ = std::max(margin_, std::abs(tap.step));
  }
  cursor_ = margin_;
  rows_.resize(static_cast<std::size_t>(rows));
  for (auto& row : rows_) {
    for (auto& channel : row) channel.assign(static_cast<std::size_t>(width) + 2 * margin_, 0);
  }
}

int TKernelDitherer::Process(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const std::array<int, 3> input{red, green, blue};
  std::array<int, 3> value;
  for (int c = 0; c < 3; ++c) {
    // Rounds the accumulated error to the nearest step. For example, a cell of 85 with divisor 42
    // gives (85 + 21) / 42 = 2. Truncation toward zero pulls negative sums slightly toward zero.
    value[c] = std::clamp(input[c] + (rows_[0][c][cursor_] + divisor_ / 2) / divisor_, 0, 255);
  }
  imaging::Rgb chosen;
  const int index = lookup_.Lookup(static_cast<std::uint8_t>(value[0]), static_cast<std::uint8_t>(value[1]),
                                   static_cast<std::uint8_t>(value[2]), chosen);
  column_ += direction_;
  const std::array<int, 3> palette_value{chosen.r, chosen.g, chosen.b};
  for (int c = 0; c < 3; ++c) {
    const std::int32_t error = value[c] - palette_value[c];
    if (error == 0) continue;
    for (const DiffusionTap& tap : kernel_) {
      // Multiplying the step by direction_ mirrors the kernel on right-to-left rows.
      rows_[tap.rows_ahead][c][cursor_ + tap.step * direction_] += tap.weight * error;
    }
  }
  cursor_ += direction_;
  return index;
}

void TKernelDitherer::NextLine() {
  // The row just finished is zeroed before the rotate, so it comes back as the farthest row ahead
  // with no stale error.
  for (auto& channel : rows_.front()) std::fill(channel.begin(), channel.end(), 0);
  std::rotate(rows_.begin(), rows_.begin() + 1, rows_.end());
  direction_ = -direction_;
  column_ = direction_ > 0 ? 0 : width_ - 1;
  // The cursor follows the column, offset by the margin.
  cursor_ = column_ + margin_;
}

// Each divisor equals the sum of its kernel's weights: Stucki's weights add up to 42. So the whole
// error of a pixel is passed on.
TStuckiDitherer::TStuckiDitherer(int width, TColorLookup& lookup)
    : T5by3Ditherer(width, lookup, kStucki, 42) {}
TSierraDitherer::TSierraDitherer(int width, TColorLookup& lookup)
    : T5by3Ditherer(width, lookup, kSierra, 32) {}
TJaJuNiDitherer::TJaJuNiDitherer(int width, TColorLookup& lookup)
    : T5by3Ditherer(width, lookup, kJarvisJudiceNinke, 48) {}
// Stevenson and Arce uses steps up to 3 and three rows ahead, which gives 4 error rows with a
// margin of 3.
TSteveArcheDitherer::TSteveArcheDitherer(int width, TColorLookup& lookup)
    : TKernelDitherer(width, lookup, kStevensonArce, 200) {}
TBurkesDitherer::TBurkesDitherer(int width, TColorLookup& lookup)
    : TKernelDitherer(width, lookup, kBurkes, 32) {}

}  // namespace gleam::gif

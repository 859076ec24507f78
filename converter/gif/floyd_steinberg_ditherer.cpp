/*
 * Serpentine error-diffusion dithering: each pixel plus its carried error is looked up in the
 * colour table, and the difference from the palette colour returned is spread to pixels not yet
 * processed. NextLine must be called after each row.
 */
#include "converter/gif/floyd_steinberg_ditherer.h"

#include <algorithm>

namespace gleam::gif {

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int width, TColorLookup& lookup)
    : TDitherEngine(width, lookup) {
  // The two cells beyond the width let the cursor stand one past either end of a row.
  for (Channel& channel : channels_) channel.row.assign(static_cast<std::size_t>(width) + 2, 0);
}

int TFloydSteinbergDitherer::Process(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const std::array<int, 3> input{red, green, blue};
  std::array<int, 3> value;
  for (int c = 0; c < 3; ++c) {
    Channel& channel = channels_[c];
    // Carried errors are kept in sixteenths, and adding 8 rounds them, so a stored 20 plus a
    // running 21 adds (20 + 21 + 8) / 16 = 3.
    value[c] = std::clamp(input[c] + (channel.row[cursor_] + channel.current + 8) / 16, 0, 255);
  }
  imaging::Rgb chosen;
  const int index = lookup_.Lookup(static_cast<std::uint8_t>(value[0]), static_cast<std::uint8_t>(value[1]),
                                   static_cast<std::uint8_t>(value[2]), chosen);
  column_ += direction_;
  const std::array<int, 3> palette_value{chosen.r, chosen.g, chosen.b};
  for (int c = 0; c < 3; ++c) {
    Channel& channel = channels_[c];
    const std::int32_t error = value[c] - palette_value[c];
    if (error == 0) {
      channel.current = 0;
      continue;
    }
    // The weights are 7, 3, 5 and 1: current carries the 7 to the next pixel, while the 1 and 5
    // parts wait in below and below_previous until they join a 3 part in this cell.
    channel.row[cursor_] = channel.below_previous + 3 * error;
    channel.below_previous = channel.below + 5 * error;
    channel.below = error;
    channel.current = 7 * error;
  }
  cursor_ += direction_;
  return index;
}

void TFloydSteinbergDitherer::NextLine() {
  for (Channel& channel : channels_) {
    channel.row[cursor_] = channel.below_previous;
    channel.current = channel.below = channel.below_previous = 0;
  }
  direction_ = -direction_;
  column_ = direction_ > 0 ? 0 : width_ - 1;
  cursor_ = direction_ > 0 ? 0 : width_ + 1;
}

}  // namespace gleam::gif

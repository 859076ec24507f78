/*
 * Builds a colour lookup over up to 256 palette entries. The constructor copies the entries and
 * marks which cache cell each colour falls in; NearestEntry scans every entry for the smallest sum
 * of channel differences.
 */
#include <algorithm>
#include <cstdlib>

#include "converter/gif/color_lookup.h"

namespace gleam::gif {

TFastColorLookup::TFastColorLookup(const imaging::Palette& palette)
    : TColorLookup(static_cast<int>(std::min<std::size_t>(palette.size(), 256))) {
  std::copy_n(palette.begin(), color_count_, entries_.begin());
  cache_.fill(-1);
  for (int index = 0; index < color_count_; ++index) {
    const imaging::Rgb& entry = entries_[index];
    std::int16_t& cell = cache_[CellOf(entry.r, entry.g, entry.b)];
    // Only the first index that lands in a cell is kept, so duplicate colours resolve to their
    // lowest index.
    if (cell == -1) cell = static_cast<std::int16_t>(index);
  }
}

int TFastColorLookup::NearestEntry(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const {
  int best_index = 0;
  // This start exceeds the largest possible distance, 3 * 255 = 765, so the first entry always
  // wins at first; with no entries the result is 0.
  int best_distance = 196608;
  for (int index = 0; index < color_count_; ++index) {
    const imaging::Rgb& entry = entries_[index];
    const int distance = std::abs(entry.r - red) + std::abs(entry.g - green) + std::abs(entry.b - blue);
    // Because the comparison is strict, ties keep the lower index.
    if (distance < best_distance) {
      best_distance = distance;
      best_index = index;
    }
  }
  return best_index;
}

}  // namespace gleam::gif

/*
 * Prepares an alpha picture for a GIF, which marks one palette index as transparent instead of
 * keeping alpha. Before reduction, FillClearPixels paints the clear pixels in one colour so they
 * cost no extra palette entries. After reduction to 8 bits, ReserveTransparentIndex points every
 * clear pixel at one index that no opaque pixel uses, and returns that index.
 */
#include "imaging/gif_transparency.h"

#include <algorithm>

namespace gleam::imaging {
namespace {

// The largest result is 3 * 255 * 255 = 195075, which fits an int.
int SquaredDistance(Rgb a, Rgb b) {
  const int r = a.r - b.r, g = a.g - b.g, bl = a.b - b.b;
  return r * r + g * g + bl * bl;
}

}  // namespace

void FillClearPixels(Bitmap& picture, const std::vector<std::uint8_t>& alpha) {
  const std::size_t width = static_cast<std::size_t>(picture.width());
  const std::size_t count = width * static_cast<std::size_t>(picture.height());
  // Pixel numbers are row-major; e.g. with width 10, pixel 23 is x 3, y 2.
  std::size_t first_opaque = 0;
  while (first_opaque < count && IsClearInGif(alpha, first_opaque)) ++first_opaque;
  const Rgb fill = first_opaque < count ? picture.pixel(static_cast<int>(first_opaque % width),
                                                        static_cast<int>(first_opaque / width))
                                        : Rgb{};
  for (std::size_t i = 0; i < count; ++i)
    if (IsClearInGif(alpha, i))
      picture.set_pixel(static_cast<int>(i % width), static_cast<int>(i / width), fill);
}

int ReserveTransparentIndex(Bitmap& indexed, const std::vector<std::uint8_t>& alpha) {
  const std::size_t width = static_cast<std::size_t>(indexed.width());
  const std::size_t count = width * static_cast<std::size_t>(indexed.height());
  std::uint8_t* indices = indexed.data();
  const std::size_t stride = indexed.stride();
  // Maps a row-major pixel number to its byte, skipping each row's padding beyond width.
  const auto index_at = [&](std::size_t i) -> std::uint8_t& {
    return indices[i / width * stride + i % width];
  };
  Palette& palette = indexed.palette();
  int transparent = static_cast<int>(palette.size());
  // With room, the new entry's index is the old palette size (200 colours give index 200), and no
  // pixel uses it yet.
  if (palette.size() < 256) {
    palette.push_back(Rgb{});
  } else {
    // Only opaque pixels are counted, so a colour used by clear pixels alone counts as unused and
    // is picked first; ties go to the lowest index.
    std::vector<std::size_t> uses(palette.size(), 0);
    for (std::size_t i = 0; i < count; ++i)
      if (!IsClearInGif(alpha, i)) ++uses[index_at(i)];
    transparent = static_cast<int>(std::min_element(uses.begin(), uses.end()) - uses.begin());
    // nearest starts at some index other than transparent, and the scan replaces it only on a
    // strictly smaller distance.
    int nearest = transparent == 0 ? 1 : 0;
    for (int i = 0; i < static_cast<int>(palette.size()); ++i)
      if (i != transparent && SquaredDistance(palette[i], palette[transparent]) <
                                  SquaredDistance(palette[nearest], palette[transparent]))
        nearest = i;
    // Opaque pixels of the given-up colour move to the nearest colour; its clear pixels are
    // overwritten just below anyway.
    for (std::size_t i = 0; i < count; ++i)
      if (index_at(i) == transparent) index_at(i) = static_cast<std::uint8_t>(nearest);
  }
  for (std::size_t i = 0; i < count; ++i)
    if (IsClearInGif(alpha, i)) index_at(i) = static_cast<std::uint8_t>(transparent);
  return transparent;
}

}  // namespace gleam::imaging

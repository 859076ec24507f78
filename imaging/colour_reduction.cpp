/*
 * Turns pictures into 1, 4 or 8-bit indexed form, working on a 24-bit copy of the source. A
 * picture with few enough distinct colours is mapped exactly through a small hash table and given
 * a sorted palette. Otherwise a palette is chosen: black and white for 1 bit, WuPalette for the
 * others. Floyd-Steinberg diffusion then picks each pixel's entry through a cached nearest-colour
 * search.
 */
#include "imaging/colour_reduction.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <tuple>

#include "imaging/wu_quantizer.h"

namespace gleam::imaging {
namespace {

int MaxColours(PixelFormat format) {
  return 1 << BitsPerPixel(format);
}

std::uint32_t Key(const std::uint8_t* bgr) {
  // Packs a BGR pixel as 0xRRGGBB, the order in which Find unpacks it into Rgb.
  return std::uint32_t{bgr[2]} << 16 | std::uint32_t{bgr[1]} << 8 | bgr[0];
}

// A small open-addressing map from colour to palette index for at most 256 colours.
class ColourIndex {
 public:
  // Returns the colour's index, adding it when new; nullopt once more than `limit` colours.
  std::optional<int> Find(std::uint32_t key, int limit) {
    // A multiplicative hash: the top 10 bits of the 32-bit product pick one of 1024 slots.
    std::size_t slot = (key * 2654435761u) >> 22;  // 10 bits: 1024 slots
    for (;;) {
      if (!used_[slot]) {
        // The limit is checked only for new colours, so colours already seen are still found. With
        // at most 256 colours in 1024 slots, an empty slot always exists and probing ends.
        if (static_cast<int>(palette_.size()) >= limit) return std::nullopt;
        used_[slot] = true;
        keys_[slot] = key;
        values_[slot] = static_cast<std::uint16_t>(palette_.size());
        palette_.push_back({static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 8),
                            static_cast<std::uint8_t>(key)});
        return values_[slot];
      }
      if (keys_[slot] == key) return values_[slot];
      // Linear probing wraps from slot 1023 back to 0.
      slot = (slot + 1) & 1023;
    }
  }
  const Palette& palette() const { return palette_; }

 private:
  std::array<bool, 1024> used_{};
  std::array<std::uint32_t, 1024> keys_{};
  std::array<std::uint16_t, 1024> values_{};
  Palette palette_;
};

// The picture with its own colours when it has at most as many as the format holds.
std::optional<Bitmap> ExactIndexed(const Bitmap& colour, PixelFormat target) {
  const int limit = MaxColours(target);
  ColourIndex index;
  Bitmap result(colour.width(), colour.height(), target);
  for (int y = 0; y < colour.height(); ++y) {
    const std::uint8_t* p = colour.row(y);
    for (int x = 0; x < colour.width(); ++x, p += 3) {
      const std::optional<int> i = index.Find(Key(p), limit);
      // When the picture has more colours than the format holds, the caller falls back to
      // quantizing.
      if (!i) return std::nullopt;
      result.set_index(x, y, *i);
    }
  }
  // Sort the palette so that the result does not depend on where a colour first appears
  // (and black comes before white).
  Palette sorted = index.palette();
  std::sort(sorted.begin(), sorted.end(),
            [](const Rgb& a, const Rgb& b) { return std::tie(a.r, a.g, a.b) < std::tie(b.r, b.g, b.b); });
  std::array<int, 256> new_index{};
  for (std::size_t i = 0; i < index.palette().size(); ++i) {
    // Maps each first-seen position to its place in the sorted palette; the colours are distinct,
    // so lower_bound lands on the exact entry.
    new_index[i] =
        static_cast<int>(std::lower_bound(sorted.begin(), sorted.end(), index.palette()[i],
                                          [](const Rgb& a, const Rgb& b) {
                                            return std::tie(a.r, a.g, a.b) < std::tie(b.r, b.g, b.b);
                                          }) -
                         sorted.begin());
  }
  for (int y = 0; y < result.height(); ++y) {
    for (int x = 0; x < result.width(); ++x) result.set_index(x, y, new_index[result.index(x, y)]);
  }
  result.palette() = std::move(sorted);
  return result;
}

// Nearest palette entry by squared distance, cached per cell of 6 bits per channel. The
// search walks outward from the entry of nearest green and stops once the green
// difference alone exceeds the best distance found.
class NearestColour {
 public:
  explicit NearestColour(const Palette& palette) : cache_(1 << 18, -1) {
    for (std::size_t i = 0; i < palette.size(); ++i) by_green_.push_back({palette[i], static_cast<int>(i)});
    std::sort(by_green_.begin(), by_green_.end(),
              [](const Entry& a, const Entry& b) { return a.colour.g < b.colour.g; });
  }
  int Find(int r, int g, int b) {
    // Six bits per channel give 64^3 = 262144 cells, matching the cache size.
    const std::size_t cell = static_cast<std::size_t>((r >> 2) << 12 | (g >> 2) << 6 | (b >> 2));
    if (cache_[cell] < 0)
      cache_[cell] = static_cast<std::int16_t>(Search((r & ~3) | 2, (g & ~3) | 2, (b & ~3) | 2));
    return cache_[cell];
  }

 private:
  struct Entry {
    Rgb colour;
    int index;
  };

  int Search(int r, int g, int b) const {
    const auto start = std::lower_bound(by_green_.begin(), by_green_.end(), g,
                                        [](const Entry& e, int value) { return e.colour.g < value; }) -
                       by_green_.begin();
    // With an empty palette the loop never runs and index 0 is returned.
    int best = by_green_.empty() ? 0 : by_green_[0].index;
    int best_distance = 1 << 30;
    auto consider = [&](const Entry& e) {
      const int dr = r - e.colour.r, dg = g - e.colour.g, db = b - e.colour.b;
      const int distance = dr * dr + dg * dg + db * db;
      // Ties go to the lower palette index, so the result does not depend on how entries with
      // equal green were ordered.
      if (distance < best_distance || (distance == best_distance && e.index < best)) {
        best_distance = distance;
        best = e.index;
      }
    };
    const auto count = static_cast<std::ptrdiff_t>(by_green_.size());
    for (std::ptrdiff_t up = start, down = start - 1; up < count || down >= 0;) {
      bool went_on = false;
      if (up < count) {
        const int dg = by_green_[up].colour.g - g;
        // The distance is at least the green difference squared, and entries farther out differ
        // more in green, so a direction stops once dg² exceeds the best distance.
        if (dg * dg <= best_distance) {
          consider(by_green_[up++]);
          went_on = true;
        } else {
          up = count;
        }
      }
      if (down >= 0) {
        const int dg = g - by_green_[down].colour.g;
        if (dg * dg <= best_distance) {
          consider(by_green_[down--]);
          went_on = true;
        } else {
          down = -1;
        }
      }
      if (!went_on && up >= count && down < 0) break;
    }
    return best;
  }

  std::vector<Entry> by_green_;
  std::vector<std::int16_t> cache_;
};

// Floyd-Steinberg error diffusion (7/16 right, 3/16 below left, 5/16 below, 1/16 below
// right), left to right on every row.
Bitmap DiffuseOnto(const Bitmap& colour, const Palette& palette, PixelFormat target) {
  Bitmap result(colour.width(), colour.height(), target);
  result.palette() = palette;
  NearestColour nearest(palette);
  const int width = colour.width();
  // Errors in 1/16 units for this row and the next, with one guard pixel on each side.
  std::vector<int> current((width + 2) * 3, 0), next((width + 2) * 3, 0);
  for (int y = 0; y < colour.height(); ++y) {
    const std::uint8_t* p = colour.row(y);
    // Clears the buffer that collects errors for row y + 1; after the previous swap, it still held
    // the old row's values.
    std::fill(next.begin(), next.end(), 0);
    for (int x = 0; x < width; ++x, p += 3) {
      // The left guard slot puts pixel x at offset (x + 1) * 3.
      int* error = &current[(x + 1) * 3];
      // Accumulated error is kept in sixteenths; (e + 8) >> 4 rounds it to whole levels, so 120
      // becomes 8.
      const int r = std::clamp(p[2] + ((error[0] + 8) >> 4), 0, 255);
      const int g = std::clamp(p[1] + ((error[1] + 8) >> 4), 0, 255);
      const int b = std::clamp(p[0] + ((error[2] + 8) >> 4), 0, 255);
      const int i = nearest.Find(r, g, b);
      result.set_index(x, y, i);
      // The error is measured from the clamped, error-adjusted value, not from the original pixel.
      const int diff[3] = {r - palette[i].r, g - palette[i].g, b - palette[i].b};
      for (int c = 0; c < 3; ++c) {
        // error[3 + c] is pixel x + 1 of this row, and next at x * 3, (x + 1) * 3 and (x + 2) * 3
        // are pixels x - 1, x and x + 1 of the row below.
        error[3 + c] += diff[c] * 7;
        next[x * 3 + c] += diff[c] * 3;
        next[(x + 1) * 3 + c] += diff[c] * 5;
        next[(x + 2) * 3 + c] += diff[c];
      }
    }
    std::swap(current, next);
  }
  return result;
}

}  // namespace

Bitmap ReduceColours(const Bitmap& source, PixelFormat target) {
  if (target == PixelFormat::Bgr24) throw ImagingError("Colour reduction needs an indexed target format");
  // A source already in the target format is returned unchanged, with its palette as it is.
  if (source.format() == target) return source;
  const Bitmap colour = ToBgr24(source);
  if (std::optional<Bitmap> exact = ExactIndexed(colour, target)) return *std::move(exact);
  // One bit always uses black and white once the exact mapping fails.
  const Palette palette = target == PixelFormat::Indexed1 ? Palette{{0, 0, 0}, {255, 255, 255}}
                                                          : WuPalette(colour, MaxColours(target));
  return DiffuseOnto(colour, palette, target);
}

Bitmap ConvertToFormat(const Bitmap& source, PixelFormat target) {
  if (target == PixelFormat::Bgr24) return ToBgr24(source);
  return ReduceColours(source, target);
}

bool IsGreyscale(const Bitmap& picture) {
  // Indexed pictures are checked pixel by pixel through their palette colours.
  if (picture.format() != PixelFormat::Bgr24) {
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        const Rgb c = picture.pixel(x, y);
        if (c.r != c.g || c.g != c.b) return false;
      }
    }
    return true;
  }
  for (int y = 0; y < picture.height(); ++y) {
    const std::uint8_t* p = picture.row(y);
    for (int x = 0; x < picture.width(); ++x, p += 3) {
      if (p[0] != p[1] || p[1] != p[2]) return false;
    }
  }
  return true;
}

}  // namespace gleam::imaging

#include "converter/gif/fine_frame_mapping.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "converter/gif/gif_exception.h"

namespace gleam::gif {

namespace {

// Pixels whose nearest colour is at least this far off (in Oklab) may be dithered.
constexpr float kDitherMinError = 0.015f;
// A neighbour differing by more than this in some channel makes the pixel part of an edge,
// which is left undithered like a flat fill.
constexpr int kEdgeStep = 12;
constexpr int kLevels = 64;

// The 8 x 8 ordered dither thresholds, 0..63.
const std::array<std::array<std::uint8_t, 8>, 8>& Thresholds() {
  static const auto table = [] {
    std::array<std::array<std::uint8_t, 8>, 8> values{};
    const auto cell = [](int x, int y) { return 2 * (x ^ y) + y; };
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        values[y][x] =
            static_cast<std::uint8_t>(16 * cell(x & 1, y & 1) + 4 * cell((x >> 1) & 1, (y >> 1) & 1) +
                                      cell((x >> 2) & 1, (y >> 2) & 1));
      }
    }
    return values;
  }();
  return table;
}

std::uint32_t KeyAt(const std::uint8_t* pixel) {
  return static_cast<std::uint32_t>(pixel[2]) << 16 | pixel[1] << 8 | pixel[0];
}

// What the mapping of one colour needs, memoised per colour.
struct ColourChoice {
  std::uint32_t key = 0xFFFFFFFFu;
  std::uint8_t nearest = 0;
  std::uint8_t second = 0;
  std::uint8_t level = 0;  // where the colour lies from nearest (0) to second (64)
  bool off = false;        // the nearest colour is visibly off
};

ColourChoice Choose(const PaletteMatcher& matcher, std::uint32_t key) {
  const Oklab colour = ToOklab(static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 8),
                               static_cast<std::uint8_t>(key));
  const PaletteMatcher::Match match = matcher.Find(colour);
  ColourChoice choice;
  choice.key = key;
  choice.nearest = static_cast<std::uint8_t>(match.nearest);
  choice.second = static_cast<std::uint8_t>(match.second);
  choice.off = match.nearest_distance > kDitherMinError * kDitherMinError;
  const Oklab& from = matcher.colour(match.nearest);
  const Oklab& to = matcher.colour(match.second);
  const float length = SquaredDistance(from, to);
  if (length > 0) {
    const float along = ((colour.L - from.L) * (to.L - from.L) + (colour.a - from.a) * (to.a - from.a) +
                         (colour.b - from.b) * (to.b - from.b)) /
                        length;
    choice.level = static_cast<std::uint8_t>(std::lround(std::clamp(along, 0.0f, 1.0f) * kLevels));
  }
  return choice;
}

// Whether the pixel lies in a smooth gradient: some neighbour differs from it by no more
// than an edge's step. Neighbours across an edge are not looked at, so that an object moving
// past a still area does not change how the area is dithered.
bool InGradient(const std::uint8_t* bgr, int width, int height, int x, int y) {
  const std::uint8_t* pixel = bgr + (static_cast<std::size_t>(y) * width + x) * 3;
  const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(width) * 3;
  const auto gentle = [&](const std::uint8_t* other) {
    int largest = 0;
    for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(pixel[c] - other[c]));
    return largest > 0 && largest <= kEdgeStep;
  };
  return (x > 0 && gentle(pixel - 3)) || (x + 1 < width && gentle(pixel + 3)) ||
         (y > 0 && gentle(pixel - row)) || (y + 1 < height && gentle(pixel + row));
}

}  // namespace

FineColourMapping::FineColourMapping(const imaging::Palette& palette, bool exact)
    : exact_(exact), matcher_(palette) {
  if (palette.size() > 256) throw GIFException(kMsgColorTableOverflow);
  for (const imaging::Rgb& colour : palette)
    exact_keys_.push_back(static_cast<std::uint32_t>(colour.r) << 16 | colour.g << 8 | colour.b);
}

std::vector<std::uint8_t> FineColourMapping::MapExact(const std::uint8_t* bgr, std::size_t pixels) const {
  std::vector<std::uint8_t> indices(pixels);
  std::uint32_t last = 0xFFFFFFFFu;
  std::uint8_t last_index = 0;
  for (std::size_t i = 0; i < pixels; ++i, bgr += 3) {
    const std::uint32_t key = KeyAt(bgr);
    if (key != last) {
      auto place = std::lower_bound(exact_keys_.begin(), exact_keys_.end(), key);
      if (place == exact_keys_.end() || *place != key) throw GIFException(kMsgColorNotInTable);
      last = key;
      last_index = static_cast<std::uint8_t>(place - exact_keys_.begin());
    }
    indices[i] = last_index;
  }
  return indices;
}

std::vector<std::uint8_t> FineColourMapping::Map(const std::uint8_t* bgr, int width, int height) const {
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  if (exact_) return MapExact(bgr, pixels);
  std::vector<std::uint8_t> indices(pixels);
  if (matcher_.size() == 0) throw GIFException(kMsgColorTableEmpty);
  constexpr std::size_t kMemoSize = 1 << 16;
  std::vector<ColourChoice> memo(kMemoSize);
  const auto& thresholds = Thresholds();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      const std::uint32_t key = KeyAt(bgr + i * 3);
      ColourChoice& choice = memo[(key ^ (key >> 11) ^ (key >> 17)) & (kMemoSize - 1)];
      if (choice.key != key) choice = Choose(matcher_, key);
      std::uint8_t index = choice.nearest;
      if (choice.off && choice.level > thresholds[y & 7][x & 7] && InGradient(bgr, width, height, x, y))
        index = choice.second;
      indices[i] = index;
    }
  }
  return indices;
}

}  // namespace gleam::gif

#pragma once

// Index buffers for encoder tests and benchmarks: uniform noise, and "cartoon" frames that
// look like a palette-reduced rendered movie frame (flat background, filled shapes,
// outlines, and a dithered gradient band).

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace gleam::gif::testing {

inline std::vector<std::uint8_t> RandomIndices(int width, int height, int colors, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> pick(0, colors - 1);
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * height);
  for (auto& index : indices) index = static_cast<std::uint8_t>(pick(random));
  return indices;
}

inline std::vector<std::uint8_t> CartoonIndices(int width, int height, int colors, std::uint32_t seed) {
  std::mt19937 random(seed);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * height,
                                    static_cast<std::uint8_t>(pick(0, colors - 1)));
  auto at = [&](int x, int y) -> std::uint8_t& { return indices[static_cast<std::size_t>(y) * width + x]; };

  // A gradient band across the lower third, dithered between neighbouring entries.
  const int band_top = height * 2 / 3;
  for (int y = band_top; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int level = x * (colors - 1) / std::max(1, width - 1);
      const int dithered = std::min(colors - 1, level + ((x + y) % 3 == 0 ? pick(0, 1) : 0));
      at(x, y) = static_cast<std::uint8_t>(dithered);
    }
  }
  // Filled ellipses and rectangles with a one-pixel outline.
  const int shapes = 12 + width * height / 20000;
  for (int shape = 0; shape < shapes; ++shape) {
    const int cx = pick(0, width - 1), cy = pick(0, height - 1);
    const int rx = pick(1, std::max(1, width / 6)), ry = pick(1, std::max(1, height / 6));
    const auto fill = static_cast<std::uint8_t>(pick(0, colors - 1));
    const auto outline = static_cast<std::uint8_t>(pick(0, colors - 1));
    const bool ellipse = pick(0, 1) == 1;
    for (int y = std::max(0, cy - ry); y <= std::min(height - 1, cy + ry); ++y) {
      for (int x = std::max(0, cx - rx); x <= std::min(width - 1, cx + rx); ++x) {
        const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
        const double r = ellipse ? dx * dx + dy * dy : std::max(dx * dx, dy * dy);
        if (r <= 1.0) at(x, y) = r > 0.85 ? outline : fill;
      }
    }
  }
  return indices;
}

// What error diffusion makes of a smooth photograph-like picture: each channel of a
// gradient quantized to `levels` steps with a random choice between the two nearest steps,
// as index (r * levels + g) * levels + b (216 colours for 6 levels, 2 for one grey channel
// with levels = 2 when `grey` is set).
inline std::vector<std::uint8_t> DitheredIndices(int width, int height, int levels, bool grey, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto quantize = [&](double value) {  // value in 0..1
    const double scaled = value * (levels - 1);
    const int low = static_cast<int>(scaled);
    return std::min(levels - 1, low + (unit(random) < scaled - low ? 1 : 0));
  };
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = double(x) / std::max(1, width - 1), v = double(y) / std::max(1, height - 1);
      std::uint8_t& index = indices[static_cast<std::size_t>(y) * width + x];
      if (grey) {
        index = static_cast<std::uint8_t>(quantize(0.5 * (u + v)));
      } else {
        index = static_cast<std::uint8_t>((quantize(u) * levels + quantize(v)) * levels + quantize(0.5 * (1 - u + v)));
      }
    }
  }
  return indices;
}

}  // namespace gleam::gif::testing

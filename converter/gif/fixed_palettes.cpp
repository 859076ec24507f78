/*
 * Builds the palettes that follow fixed rules or tables and never look at a picture. The halftone
 * palette is assembled from the others: the first ten System20 colours, the 216-entry web cube, 20
 * in-between greys, then the last ten System20 colours, 256 entries in all.
 */
#include "converter/gif/fixed_palettes.h"

#include <cstdint>

namespace gleam::gif {
namespace {

imaging::Rgb Grey(int level) {
  const auto value = static_cast<std::uint8_t>(level);
  return {value, value, value};
}

}  // namespace

imaging::Palette WebCubePalette() {
  imaging::Palette palette;
  palette.reserve(216);
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) {
        // Six levels 51 apart reach exactly 255 at level 5.
        palette.push_back({static_cast<std::uint8_t>(51 * r), static_cast<std::uint8_t>(51 * g),
                           static_cast<std::uint8_t>(51 * b)});
      }
    }
  }
  return palette;
}

imaging::Palette BlackWhitePalette() {
  return {Grey(0), Grey(255)};
}

imaging::Palette SystemGrayPalette() {
  return {Grey(0), Grey(128), Grey(192), Grey(255)};
}

imaging::Palette GrayRampPalette() {
  imaging::Palette palette;
  palette.reserve(256);
  for (int level = 0; level < 256; ++level) palette.push_back(Grey(level));
  return palette;
}

imaging::Palette System20Palette() {
  return {
      {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
      {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
      {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
      {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
  };
}

imaging::Palette HalftonePalette() {
  const imaging::Palette stock = System20Palette();
  imaging::Palette palette(stock.begin(), stock.begin() + 10);
  const imaging::Palette cube = WebCubePalette();
  palette.insert(palette.end(), cube.begin(), cube.end());
  // Four greys 10 apart inside each of the five gaps between the cube's greys.
  for (int step = 0; step < 5; ++step) {
    // Step 0 adds 10, 20, 30, 40 and step 4 adds 214, 224, 234, 244; none is a multiple of 51, so
    // none repeats a cube grey.
    for (int k = 1; k <= 4; ++k) palette.push_back(Grey(51 * step + k * 10));
  }
  palette.insert(palette.end(), stock.begin() + 10, stock.end());
  return palette;
}

}  // namespace gleam::gif

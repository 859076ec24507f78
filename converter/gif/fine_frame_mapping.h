#pragma once

// Maps the 24-bit pictures of the "Fine" quality to its palette. An exact palette maps every
// colour to itself; otherwise each pixel takes its nearest colour in Oklab, and only pixels
// inside smooth gradients whose nearest colour is visibly off are dithered, with a fixed
// ordered pattern so that a still area gets the same indices in every frame.

#include <cstdint>
#include <vector>

#include "converter/gif/fine_palette.h"

namespace gleam::gif {

class FineColourMapping {
 public:
  // `exact`: the palette holds every colour of the pictures (ascending 0xRRGGBB).
  FineColourMapping(const imaging::Palette& palette, bool exact);

  // The palette index of every pixel of `bgr` (rows of `width` pixels, top to bottom).
  std::vector<std::uint8_t> Map(const std::uint8_t* bgr, int width, int height) const;

  const PaletteMatcher& matcher() const { return matcher_; }
  bool exact() const { return exact_; }

 private:
  std::vector<std::uint8_t> MapExact(const std::uint8_t* bgr, std::size_t pixels) const;

  bool exact_;
  std::vector<std::uint32_t> exact_keys_;  // 0xRRGGBB by palette index
  PaletteMatcher matcher_;
};

}  // namespace gleam::gif

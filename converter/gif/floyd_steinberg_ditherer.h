#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "converter/gif/dither_engine.h"

namespace gleam::gif {

// Floyd-Steinberg diffusion (7, 3, 5, 1 over 16) with one error row of W + 2 cells per
// channel and three running values carried along the row.
class TFloydSteinbergDitherer final : public TDitherEngine {
 public:
  TFloydSteinbergDitherer(int width, TColorLookup& lookup);
  int Process(std::uint8_t red, std::uint8_t green, std::uint8_t blue) override;
  void NextLine() override;

 private:
  struct Channel {
    std::vector<std::int32_t> row;
    std::int32_t current = 0;
    std::int32_t below = 0;
    std::int32_t below_previous = 0;
  };
  std::array<Channel, 3> channels_;  // red, green, blue
  int cursor_ = 0;
};

}  // namespace gleam::gif

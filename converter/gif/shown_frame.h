#pragma once

// The picture a GIF viewer shows after the frames written so far, as palette indices, and
// the smallest frame that brings it to the next picture: pixels already shown within a
// tolerance of the picture stay, the rest are drawn, and the frame is cropped to them.

#include <cstdint>
#include <vector>

#include "converter/gif/fine_palette.h"

namespace gleam::gif {

// One frame to write: a rectangle of indices over the shown picture.
struct FrameUpdate {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;  // rows top to bottom
  bool changes = true;                // false: one pixel that leaves the picture as it was
};

class ShownFrame {
 public:
  // `transparent_index`: the index that leaves a pixel as it is shown, or -1 when the
  // palette has no room for one. `tolerance`: the Oklab distance from the picture within
  // which a shown pixel may stay although its index differs from the wanted one.
  ShownFrame(int width, int height, const PaletteMatcher& matcher, int transparent_index, float tolerance);

  // The frame that brings the shown picture to `wanted` (indices of every pixel, mapped
  // from `bgr`); a pixel keeps its shown index only when that index is the wanted one or
  // its colour lies within the tolerance of the pixel's colour in `bgr`. The first frame
  // covers the whole picture. A frame that changes nothing is one transparent (or unchanged)
  // pixel, marked as such.
  FrameUpdate Advance(const std::uint8_t* bgr, const std::vector<std::uint8_t>& wanted);

  const std::vector<std::uint8_t>& shown() const { return shown_; }

 private:
  int width_;
  int height_;
  const PaletteMatcher& matcher_;
  int transparent_index_;
  float tolerance_squared_;
  bool first_ = true;
  std::vector<std::uint8_t> shown_;
  std::vector<std::uint8_t> changed_;
};

}  // namespace gleam::gif

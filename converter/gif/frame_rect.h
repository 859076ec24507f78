#pragma once

#include <algorithm>
#include <optional>

#include "converter/gif/gif_image.h"

namespace gleam::gif {

// A frame's area on the Logical Screen, right and bottom exclusive.
struct FrameRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const FrameRect&, const FrameRect&) = default;
};

inline FrameRect RectOf(const TGIFSubImage& frame) {
  return {frame.Left(), frame.Top(), frame.Left() + frame.Width(), frame.Top() + frame.Height()};
}

// The common area of two rectangles, or none when they do not overlap.
inline std::optional<FrameRect> Intersection(const FrameRect& a, const FrameRect& b) {
  const FrameRect common{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                         std::min(a.bottom, b.bottom)};
  if (common.left >= common.right || common.top >= common.bottom) return std::nullopt;
  return common;
}

}  // namespace gleam::gif

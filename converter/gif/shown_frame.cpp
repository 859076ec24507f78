/*
 * Keeps the palette-index picture a viewer shows after the frames written so far and turns each
 * wanted picture into the smallest rectangle that updates it. The first Advance returns the whole
 * picture and adopts it as shown_. Each later call marks pixels in changed_ and takes their
 * bounding box. It writes wanted indices for changed pixels and the shown or transparent index for
 * the rest. shown_ is updated only where a pixel is drawn, so it keeps matching what the viewer
 * displays.
 */
#include "converter/gif/shown_frame.h"

#include <algorithm>

namespace gleam::gif {

ShownFrame::ShownFrame(int width, int height, const PaletteMatcher& matcher, int transparent_index,
                       float tolerance)
    : width_(width),
      height_(height),
      matcher_(matcher),
      transparent_index_(transparent_index),
      tolerance_squared_(tolerance * tolerance),
      shown_(static_cast<std::size_t>(width) * height),
      changed_(static_cast<std::size_t>(width) * height) {}

FrameUpdate ShownFrame::Advance(const std::uint8_t* bgr, const std::vector<std::uint8_t>& wanted) {
  FrameUpdate update;
  if (first_) {
    first_ = false;
    // No picture exists yet, so the whole frame at (0, 0) is drawn.
    shown_ = wanted;
    update.width = width_;
    update.height = height_;
    update.indices = wanted;
    return update;
  }
  // Bounds start inverted so the first changed pixel sets them; right stays -1 when nothing
  // changed.
  int left = width_;
  int right = -1;
  int top = height_;
  int bottom = -1;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width_ + x;
      bool changed = shown_[i] != wanted[i];
      if (changed && tolerance_squared_ > 0) {
        const std::uint8_t* pixel = bgr + i * 3;
        // Bytes are blue, green, red, so pixel[2] is red.
        const Oklab colour = ToOklab(pixel[2], pixel[1], pixel[0]);
        // Tested against the shown index's colour, so a pixel stays while what it already shows
        // lies within tolerance of the source colour.
        changed = SquaredDistance(colour, matcher_.colour(shown_[i])) > tolerance_squared_;
      }
      changed_[i] = changed;
      if (!changed) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // A frame still needs one pixel: the transparent index leaves pixel (0, 0) alone, and without
  // one shown_[0] redraws it as it already is.
  if (right < 0) {
    update.width = 1;
    update.height = 1;
    update.changes = false;
    update.indices.push_back(transparent_index_ >= 0 ? static_cast<std::uint8_t>(transparent_index_)
                                                     : shown_[0]);
    return update;
  }
  update.left = left;
  update.top = top;
  // Changes at x 3 and 7 give width 7 - 3 + 1 = 5.
  update.width = right - left + 1;
  update.height = bottom - top + 1;
  update.indices.reserve(static_cast<std::size_t>(update.width) * update.height);
  for (int y = top; y <= bottom; ++y) {
    // Index emitted just before in this row; -1 at each row start never equals a shown index.
    int written = -1;
    for (int x = left; x <= right; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width_ + x;
      int index;
      if (changed_[i]) {
        index = wanted[i];
        // Only changed pixels update shown_; pixels written as transparent keep their shown index.
        shown_[i] = wanted[i];
      } else if (transparent_index_ < 0 || written == shown_[i]) {
        // Repeating the shown index continues a run of the same code, which packs better.
        index = shown_[i];
      } else {
        // An unchanged pixel breaking a run is written transparent, so the viewer keeps what it
        // shows.
        index = transparent_index_;
      }
      update.indices.push_back(static_cast<std::uint8_t>(index));
      written = index;
    }
  }
  return update;
}

}  // namespace gleam::gif

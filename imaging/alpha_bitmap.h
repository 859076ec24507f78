#pragma once

#include <cstdint>
#include <vector>

#include "imaging/bitmap.h"

namespace gleam::imaging {

// A 32-bit picture: 24-bit colour plus one alpha byte per pixel (0 = fully transparent,
// 255 = opaque). Used by the icon path, whose transparent colour becomes alpha 0.
class AlphaBitmap {
 public:
  AlphaBitmap() = default;
  // Takes any bitmap (indexed ones are expanded to 24-bit); every pixel starts opaque.
  explicit AlphaBitmap(const Bitmap& colour);

  int width() const { return colour_.width(); }
  int height() const { return colour_.height(); }
  const Bitmap& colour() const { return colour_; }
  Bitmap& colour() { return colour_; }

  std::uint8_t alpha(int x, int y) const { return alpha_[Offset(x, y)]; }
  void set_alpha(int x, int y, std::uint8_t value) { alpha_[Offset(x, y)] = value; }
  // Row-major alpha bytes, row 0 = top row.
  const std::vector<std::uint8_t>& alpha_plane() const { return alpha_; }
  std::vector<std::uint8_t>& alpha_plane() { return alpha_; }

 private:
  std::size_t Offset(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(colour_.width()) +
           static_cast<std::size_t>(x);
  }
  Bitmap colour_;
  std::vector<std::uint8_t> alpha_;
};

// Every pixel whose red, green and blue each lie within [lowest, highest] (inclusive,
// channel by channel) gets `alpha`; the others keep theirs.
void SetTransparentColors(AlphaBitmap& picture, Rgb lowest, Rgb highest, std::uint8_t alpha);

}  // namespace gleam::imaging

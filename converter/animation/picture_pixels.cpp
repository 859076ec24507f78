#include "converter/animation/picture_pixels.h"

#include <string>

#include "converter/animation/animation_error.h"

namespace gleam::animation {

void CheckPicture(const imaging::Bitmap& picture, std::span<const std::uint8_t> alpha, int width,
                  int height) {
  if (picture.format() != imaging::PixelFormat::Bgr24)
    throw AnimationError("An animated picture must be a 24-bit picture.");
  if (picture.width() != width || picture.height() != height) {
    throw AnimationError("A picture of " + std::to_string(picture.width()) + "x" +
                         std::to_string(picture.height()) + " does not fit an animation of " +
                         std::to_string(width) + "x" + std::to_string(height) + ".");
  }
  if (!alpha.empty() && alpha.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    throw AnimationError("The transparency of a picture must have one byte per pixel.");
}

void ToRgbRows(const imaging::Bitmap& picture, std::span<const std::uint8_t> alpha, bool with_alpha,
               std::vector<std::uint8_t>& out) {
  const std::size_t width = static_cast<std::size_t>(picture.width());
  const std::size_t channels = with_alpha ? 4 : 3;
  out.resize(width * static_cast<std::size_t>(picture.height()) * channels);
  std::uint8_t* to = out.data();
  for (int y = 0; y < picture.height(); ++y) {
    const std::uint8_t* from = picture.row(y);
    const std::uint8_t* a = alpha.empty() ? nullptr : alpha.data() + static_cast<std::size_t>(y) * width;
    for (std::size_t x = 0; x < width; ++x, from += 3, to += channels) {
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
      if (with_alpha) to[3] = a ? a[x] : 255;
    }
  }
}

}  // namespace gleam::animation

/*
 * Prepares pictures for the animated writers. CheckPicture validates the format and sizes.
 * ToRgbRows turns a 24-bit BGR bitmap plus an optional alpha plane into packed RGB or RGBA rows.
 * ChangedRect compares two such buffers to find the smallest rectangle that must be encoded again.
 * The APNG writer calls them in this order for each picture, keeping the previous buffer for the
 * comparison.
 */
#include "converter/animation/picture_pixels.h"

#include <algorithm>
#include <cstring>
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
  // Alpha must be empty or exactly one byte per pixel, so ToRgbRows can read it at y * width + x.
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
      // Bitmap rows store blue, green, red; they are reversed here.
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
      // When transparency is kept but no alpha is given, every pixel is opaque.
      if (with_alpha) to[3] = a ? a[x] : 255;
    }
  }
}

std::optional<PictureRect> ChangedRect(const std::vector<std::uint8_t>& previous,
                                       const std::vector<std::uint8_t>& current, int width, int height,
                                       int channels) {
  const std::size_t row_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
  int top = height, bottom = -1, left = width, right = -1;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* a = previous.data() + static_cast<std::size_t>(y) * row_bytes;
    const std::uint8_t* b = current.data() + static_cast<std::size_t>(y) * row_bytes;
    // Unchanged rows are skipped with one comparison each.
    if (std::memcmp(a, b, row_bytes) == 0) continue;
    top = std::min(top, y);
    bottom = y;
    int first = 0;
    // The row is known to differ, so scanning from either end stops at a changed pixel and never
    // runs past the row. Example: a 10-pixel row changed only at pixels 3 and 5 gives first 3 and
    // last 5.
    while (std::memcmp(a + first * channels, b + first * channels, static_cast<std::size_t>(channels)) == 0)
      ++first;
    int last = width - 1;
    while (std::memcmp(a + last * channels, b + last * channels, static_cast<std::size_t>(channels)) == 0)
      --last;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  // bottom stays -1 only when every row matched.
  if (bottom < 0) return std::nullopt;
  // Example: changes in rows 2 to 4 and columns 3 to 5 give {3, 2, 3, 3}.
  return PictureRect{left, top, right - left + 1, bottom - top + 1};
}

}  // namespace gleam::animation

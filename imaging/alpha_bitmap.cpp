/*
 * Builds a 24-bit picture with a separate alpha plane that starts fully opaque, and makes colour
 * ranges transparent by reading the BGR rows directly.
 */
#include "imaging/alpha_bitmap.h"

namespace gleam::imaging {

AlphaBitmap::AlphaBitmap(const Bitmap& colour)
    : colour_(ToBgr24(colour)),
      alpha_(static_cast<std::size_t>(colour.width()) * static_cast<std::size_t>(colour.height()), 255) {}

void SetTransparentColors(AlphaBitmap& picture, Rgb lowest, Rgb highest, std::uint8_t alpha) {
  const Bitmap& colour = picture.colour();
  for (int y = 0; y < colour.height(); ++y) {
    const std::uint8_t* p = colour.row(y);
    for (int x = 0; x < colour.width(); ++x, p += 3) {
      // Bytes are stored blue, green, red, so p[2] is compared with the red bounds and p[0] with
      // the blue ones.
      const bool inside = p[2] >= lowest.r && p[2] <= highest.r && p[1] >= lowest.g && p[1] <= highest.g &&
                          p[0] >= lowest.b && p[0] <= highest.b;
      if (inside) picture.set_alpha(x, y, alpha);
    }
  }
}

}  // namespace gleam::imaging

/*
 * Builds repeatable test bitmaps with known character: a small fixed set of colours, a smooth
 * gradient, black and white checks, or one flat colour. It also provides a scratch folder that
 * lasts as long as its object. Each picture function allocates a Bitmap and writes every pixel
 * through set_pixel or fill, so the same arguments always give the same pixels.
 */
#include "tests/imaging/test_pictures.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace gleam::imaging::testing {

Bitmap FewColourPicture(int width, int height, int colours) {
  Bitmap picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // This is the colour index for the pixel. For example, at x=1, y=2 it is (7 + 26 + 2 % 5) %
      // colours = 35 with 200 colours. Green is 255 - i, which differs for every index below 256,
      // so distinct indices give distinct colours.
      const int i = (x * 7 + y * 13 + (x * y) % 5) % colours;
      picture.set_pixel(x, y,
                        {static_cast<std::uint8_t>(i * 37 % 256), static_cast<std::uint8_t>(255 - i),
                         static_cast<std::uint8_t>(i * 91 % 256)});
    }
  }
  return picture;
}

Bitmap GradientPicture(int width, int height) {
  Bitmap picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double ripple = 40.0 * std::sin(x * 0.3) * std::cos(y * 0.2);
      auto channel = [](double v) {
        // The clamp keeps the ripple channel (128 plus or minus 40) and both ramps within a byte
        // before rounding.
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
      };
      // The max(1, ...) guards against division by zero for a one-pixel side, and it lets the last
      // column or row reach exactly 255.
      picture.set_pixel(x, y,
                        {channel(255.0 * x / std::max(1, width - 1)),
                         channel(255.0 * y / std::max(1, height - 1)), channel(128 + ripple)});
    }
  }
  return picture;
}

Bitmap BlackWhitePicture(int width, int height) {
  Bitmap picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The checks are three pixels wide and two tall. The x == y term adds a white diagonal
      // across them.
      const bool white = ((x / 3) + (y / 2)) % 2 == 0 || x == y;
      picture.set_pixel(x, y, white ? Rgb{255, 255, 255} : Rgb{0, 0, 0});
    }
  }
  return picture;
}

Bitmap FlatPicture(int width, int height, Rgb colour) {
  Bitmap picture(width, height);
  picture.fill(colour);
  return picture;
}

TemporaryFolder::TemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "gleam-imaging-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so it gets the string's own buffer, and the filled-in
  // name is kept as the path.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace gleam::imaging::testing

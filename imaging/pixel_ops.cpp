/*
 * Processes 24-bit BGR bitmaps in place. Each public function first checks the format with
 * RequireBgr24. Negative and ScreenBlendWithSelf build a 256-entry table once and apply it to
 * every byte through MapBytes, while grey conversion works per pixel.
 */
#include "imaging/pixel_ops.h"

#include <array>

namespace gleam::imaging {
namespace {

void RequireBgr24(const Bitmap& picture, const char* operation) {
  if (picture.format() != PixelFormat::Bgr24) {
    throw ImagingError(std::string(operation) + " needs a 24-bit picture");
  }
}

// Applies a per-byte table to every channel of every pixel.
void MapBytes(Bitmap& picture, const std::array<std::uint8_t, 256>& table) {
  // Only width * 3 bytes of each row are mapped, so any bytes past the pixels are left untouched.
  const std::size_t row_bytes = static_cast<std::size_t>(picture.width()) * 3;
  for (int y = 0; y < picture.height(); ++y) {
    std::uint8_t* p = picture.row(y);
    for (std::size_t i = 0; i < row_bytes; ++i) p[i] = table[p[i]];
  }
}

}  // namespace

void ConvertToGray(Bitmap& picture) {
  RequireBgr24(picture, "Grey conversion");
  for (int y = 0; y < picture.height(); ++y) {
    std::uint8_t* p = picture.row(y);
    for (int x = 0; x < picture.width(); ++x, p += 3) {
      // p[2] is red and p[0] blue. The weights sum to 100, so white (255) stays 255.
      const auto grey = static_cast<std::uint8_t>((21 * p[2] + 71 * p[1] + 8 * p[0]) / 100);
      p[0] = p[1] = p[2] = grey;
    }
  }
}

void Negative(Bitmap& picture) {
  RequireBgr24(picture, "Negative");
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<std::uint8_t>(255 - c);
  MapBytes(picture, table);
}

void ScreenBlendWithSelf(Bitmap& picture) {
  RequireBgr24(picture, "Screen blend");
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<std::uint8_t>(255 - (255 - c) * (255 - c) / 256);
  MapBytes(picture, table);
}

}  // namespace gleam::imaging

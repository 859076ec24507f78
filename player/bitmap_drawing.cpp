/*
 * Copies a lossless bitmap character's premultiplied pixels straight into a new BitmapData,
 * without decoding.
 */
#include "player/bitmap_drawing.h"

#include <algorithm>

namespace gleam::player {

std::shared_ptr<BitmapData> LosslessPixels(const BitmapCharacter& bitmap) {
  const std::size_t count = static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height);
  // Encoded images, non-positive sizes or a pixel count unequal to width * height give null, so
  // the copy never overruns.
  if (bitmap.encoding != BitmapCharacter::Encoding::kPixels || bitmap.width <= 0 || bitmap.height <= 0 ||
      bitmap.pixels.size() != count)
    return nullptr;
  auto pixels = std::make_shared<BitmapData>(bitmap.width, bitmap.height, bitmap.transparent, 0);
  std::copy(bitmap.pixels.begin(), bitmap.pixels.end(), pixels->mutable_pixels().begin());
  pixels->KeepOpaque();
  return pixels;
}

}  // namespace gleam::player

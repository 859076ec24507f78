#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "imaging/bitmap.h"

namespace gleam::animation {

// Checks that `picture` is a 24-bit picture of width x height and `alpha` empty or one byte
// per pixel; raises AnimationError otherwise.
void CheckPicture(const imaging::Bitmap& picture, std::span<const std::uint8_t> alpha, int width, int height);

// The picture as packed rows of R, G, B (and A when `with_alpha`; an empty `alpha` is opaque),
// row 0 at the top, written into `out` (resized as needed).
void ToRgbRows(const imaging::Bitmap& picture, std::span<const std::uint8_t> alpha, bool with_alpha,
               std::vector<std::uint8_t>& out);

}  // namespace gleam::animation

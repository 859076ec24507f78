#pragma once

#include <cstdint>
#include <optional>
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

struct PictureRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The smallest rectangle holding every pixel that differs between two pictures of packed rows
// (`channels` bytes a pixel); nullopt when none does.
std::optional<PictureRect> ChangedRect(const std::vector<std::uint8_t>& previous,
                                       const std::vector<std::uint8_t>& current, int width, int height,
                                       int channels);

}  // namespace gleam::animation

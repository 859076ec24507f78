#pragma once

#include <cstdint>

#include "imaging/bitmap.h"

namespace gleam::imaging {

// Largest picture the readers accept: 10000 x 10000 pixels. A small compressed file can
// claim any size; this keeps a hostile one from asking for gigabytes.
inline constexpr std::int64_t kMaxReadPixels = std::int64_t{10000} * 10000;

inline bool AcceptableReadSize(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= kMaxBitmapSide && height <= kMaxBitmapSide &&
         width * height <= kMaxReadPixels;
}

}  // namespace gleam::imaging

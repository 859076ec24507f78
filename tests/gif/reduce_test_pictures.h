#pragma once

#include <vector>

#include "imaging/bitmap.h"

namespace gleam::gif::testing {

inline imaging::Bitmap UniformPicture(int width, int height, imaging::Rgb colour) {
  imaging::Bitmap picture(width, height);
  picture.fill(colour);
  return picture;
}

inline imaging::Rgb Grey(int level) {
  const auto value = static_cast<std::uint8_t>(level);
  return {value, value, value};
}

// The index rows of an 8-bit bitmap, top to bottom.
inline std::vector<std::vector<int>> IndexRows(const imaging::Bitmap& indexed) {
  std::vector<std::vector<int>> rows(static_cast<std::size_t>(indexed.height()));
  for (int y = 0; y < indexed.height(); ++y) {
    for (int x = 0; x < indexed.width(); ++x) rows[y].push_back(indexed.index(x, y));
  }
  return rows;
}

}  // namespace gleam::gif::testing

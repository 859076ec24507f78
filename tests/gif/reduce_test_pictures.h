#pragma once

#include <algorithm>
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

namespace gleam::gif::testing {

// Frame `index` of a small animation: a still colour gradient with a disc and a bar that
// move a few pixels every frame, so that consecutive frames differ in part of the picture.
inline imaging::Bitmap MovingShapesFrame(int width, int height, int index) {
  imaging::Bitmap picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.set_pixel(x, y,
                        {static_cast<std::uint8_t>(x * 255 / width),
                         static_cast<std::uint8_t>(y * 255 / height), static_cast<std::uint8_t>(160)});
    }
  }
  const int cx = (index * 5) % width;
  const int cy = height / 2 + (index % 7) - 3;
  const int radius = std::max(3, height / 5);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
        picture.set_pixel(x, y, {250, 230, 20});
    }
  }
  const int bar_top = (index * 3) % std::max(1, height - 6);
  for (int y = bar_top; y < bar_top + 6 && y < height; ++y) {
    for (int x = width / 4; x < width / 2; ++x) picture.set_pixel(x, y, {30, 40, 200});
  }
  return picture;
}

}  // namespace gleam::gif::testing

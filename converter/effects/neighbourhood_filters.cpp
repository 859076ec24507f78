#include "converter/effects/neighbourhood_filters.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "converter/effects/frame_access.h"

namespace gleam::effects {
namespace {

// Byte offsets, within a row, of the clamped columns x-d and x+d for every x.
struct ColumnOffsets {
  std::vector<std::size_t> left;
  std::vector<std::size_t> right;
};

ColumnOffsets MakeColumnOffsets(int width, int d) {
  ColumnOffsets offsets;
  offsets.left.resize(width);
  offsets.right.resize(width);
  for (int x = 0; x < width; ++x) {
    offsets.left[x] = static_cast<std::size_t>(std::max(x - d, 0)) * 3;
    offsets.right[x] = static_cast<std::size_t>(std::min(x + d, width - 1)) * 3;
  }
  return offsets;
}

// Visits every pixel in storage order with the four diagonal neighbours at distance d,
// read from the frame's memory at the moment of the visit. new_value(centre, sum) gives
// the channel's new value from its own value and the neighbours' sum.
template <typename NewValue>
void DiagonalPass(imaging::Bitmap& frame, int d, NewValue new_value) {
  const int width = frame.width();
  const int height = frame.height();
  const ColumnOffsets columns = MakeColumnOffsets(width, d);
  // Storage row s holds picture row height-1-s, so stepping up in storage order is
  // stepping up in the picture; the diagonal neighbourhood is symmetric, so the two
  // neighbour rows are the picture rows y-d and y+d either way.
  for (int y = height - 1; y >= 0; --y) {
    std::uint8_t* centre_row = frame.row(y);
    const std::uint8_t* above = frame.row(std::max(y - d, 0));
    const std::uint8_t* below = frame.row(std::min(y + d, height - 1));
    for (int x = 0; x < width; ++x) {
      const std::size_t left = columns.left[x];
      const std::size_t right = columns.right[x];
      std::uint8_t* centre = centre_row + static_cast<std::size_t>(x) * 3;
      for (int c = 0; c < 3; ++c) {
        const int sum = above[left + c] + above[right + c] + below[left + c] + below[right + c];
        centre[c] = new_value(centre[c], sum);
      }
    }
  }
}

}  // namespace

void Emboss(imaging::Bitmap& frame) {
  RequireBgr24(frame);
  if (frame.empty()) return;
  const int width = frame.width();
  for (int y = frame.height() - 1; y >= 0; --y) {
    std::uint8_t* row = frame.row(y);
    const std::size_t last = static_cast<std::size_t>(width - 1) * 3;
    for (std::size_t i = 0; i < last; ++i)
      row[i] = static_cast<std::uint8_t>((row[i + 3] + 255 - row[i]) / 2);
    row[last] = row[last + 1] = row[last + 2] = 127;
  }
}

void Blur(imaging::Bitmap& frame) {
  RequireBgr24(frame);
  for (int d = 1; d <= 3; ++d) {
    DiagonalPass(frame, d, [](int, int sum) { return static_cast<std::uint8_t>(sum / 4); });
  }
}

void Sharpen(imaging::Bitmap& frame) {
  RequireBgr24(frame);
  DiagonalPass(frame, 1, [](int centre, int sum) { return ClampToByte((10 * centre - sum) / 6); });
}

}  // namespace gleam::effects

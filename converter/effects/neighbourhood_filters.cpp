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

// One pixel's three channels from the neighbours at the byte offsets left and right of
// the rows above and below.
template <typename NewValue>
void FilterPixel(std::uint8_t* centre, const std::uint8_t* above, const std::uint8_t* below, std::size_t left,
                 std::size_t right, NewValue new_value) {
  for (int c = 0; c < 3; ++c) {
    const int sum = above[left + c] + above[right + c] + below[left + c] + below[right + c];
    centre[c] = new_value(centre[c], sum);
  }
}

// The unclamped middle of a row whose neighbour rows are other rows than its own: no
// byte it writes is read for another byte, so the loop runs over plain bytes.
template <typename NewValue>
void FilterRowMiddle(std::uint8_t* __restrict centre, const std::uint8_t* __restrict above,
                     const std::uint8_t* __restrict below, std::size_t begin, std::size_t end,
                     std::size_t shift, NewValue new_value) {
  for (std::size_t i = begin; i < end; ++i) {
    const int sum = above[i - shift] + above[i + shift] + below[i - shift] + below[i + shift];
    centre[i] = new_value(centre[i], sum);
  }
}

// Visits every pixel in storage order with the four diagonal neighbours at distance d,
// read from the frame's memory at the moment of the visit. new_value(centre, sum) gives
// a channel's new value from its own value and the neighbours' sum.
template <typename NewValue>
void DiagonalPass(imaging::Bitmap& frame, int d, NewValue new_value) {
  const int width = frame.width();
  const int height = frame.height();
  const ColumnOffsets columns = MakeColumnOffsets(width, d);
  // Columns whose neighbours x-d and x+d both lie inside the picture.
  const int middle_begin = std::min(d, width);
  const int middle_end = std::max(width - d, middle_begin);
  for (int y = height - 1; y >= 0; --y) {  // bottom row of the picture first
    std::uint8_t* row = frame.row(y);
    const std::uint8_t* above = frame.row(std::max(y - d, 0));
    const std::uint8_t* below = frame.row(std::min(y + d, height - 1));
    const bool rows_apart = above != row && below != row;
    for (int x = 0; x < width; ++x) {
      if (rows_apart && x == middle_begin && middle_begin < middle_end) {
        FilterRowMiddle(row, above, below, static_cast<std::size_t>(middle_begin) * 3,
                        static_cast<std::size_t>(middle_end) * 3, static_cast<std::size_t>(d) * 3, new_value);
        x = middle_end - 1;
        continue;
      }
      FilterPixel(row + static_cast<std::size_t>(x) * 3, above, below, columns.left[x], columns.right[x],
                  new_value);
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

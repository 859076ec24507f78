// TGIFSubImage::CropTransparentBorder: shrinks a frame to the part that is not transparent.

#include <algorithm>
#include <cstring>

#include "converter/gif/gif_image.h"

namespace gleam::gif {

void TGIFSubImage::CropTransparentBorder(bool keep_a_pixel) {
  // Nothing is cropped when the frame is empty, has no transparency, or has no control extension
  // holding the transparent index.
  if (Empty() || !HasTransparency() || control_extension_ == nullptr) return;
  const std::uint8_t transparent = control_extension_->TransparentIndex();
  const int width = width_;
  const int height = height_;

  // Per row, the first and the last index that is not transparent; whole rows of the
  // transparent index are skipped eight bytes at a time.
  int left = width;
  int right = -1;
  int top = -1;
  int bottom = -1;
  // Multiplying by 0x0101010101010101 repeats the transparent byte in all eight bytes; index 5,
  // for example, gives 0x0505050505050505, so one 64-bit compare tests eight pixels.
  const std::uint64_t all_transparent = 0x0101010101010101ull * transparent;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = indices_.data() + static_cast<std::size_t>(y) * width;
    int first = 0;
    while (first + 8 <= width) {
      std::uint64_t word;
      std::memcpy(&word, row + first, 8);
      if (word != all_transparent) break;
      first += 8;
    }
    while (first < width && row[first] == transparent) ++first;
    // A row that is entirely transparent leaves the bounds unchanged.
    if (first == width) continue;
    int last = width - 1;
    while (last - 8 >= first) {
      std::uint64_t word;
      std::memcpy(&word, row + last - 7, 8);
      if (word != all_transparent) break;
      last -= 8;
    }
    while (row[last] == transparent) --last;
    left = std::min(left, first);
    right = std::max(right, last);
    if (top < 0) top = y;
    bottom = y;
  }
  // With no opaque pixel found, the frame is cleared, or with keep_a_pixel it shrinks to the
  // single pixel at its top-left corner.
  if (right < 0 || top < 0) {
    if (!keep_a_pixel) {
      Clear();
      return;
    }
    left = right = top = bottom = 0;
  }

  // Opaque columns 3..6 and rows 2..4, for example, give a 4 x 3 frame.
  const int new_width = right - left + 1;
  const int new_height = bottom - top + 1;
  std::vector<std::uint8_t> cropped(static_cast<std::size_t>(new_width) * new_height);
  for (int y = 0; y < new_height; ++y) {
    const auto source = indices_.begin() + static_cast<std::ptrdiff_t>(y + top) * width + left;
    std::copy(source, source + new_width, cropped.begin() + static_cast<std::ptrdiff_t>(y) * new_width);
  }
  indices_ = std::move(cropped);
  // The frame moves by the cut-off margins, so the kept pixels stay where they were on the screen.
  left_ = static_cast<std::uint16_t>(left_ + left);
  top_ = static_cast<std::uint16_t>(top_ + top);
  width_ = static_cast<std::uint16_t>(new_width);
  height_ = static_cast<std::uint16_t>(new_height);
  DropFrameBitmap();
}

}  // namespace gleam::gif

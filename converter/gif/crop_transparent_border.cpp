// TGIFSubImage::CropTransparentBorder: shrinks a frame to the part that is not transparent.

#include <algorithm>

#include "converter/gif/gif_image.h"

namespace gleam::gif {

void TGIFSubImage::CropTransparentBorder() {
  if (Empty() || !HasTransparency() || control_extension_ == nullptr) return;
  const std::uint8_t transparent = control_extension_->TransparentIndex();
  const int width = width_;
  const int height = height_;
  auto at = [&](int x, int y) { return indices_[static_cast<std::size_t>(y) * width + x]; };

  int left = width;
  int right = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (at(x, y) != transparent) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  int top = -1;
  int bottom = -1;
  if (right >= 0) {
    for (int y = 0; y < height && top < 0; ++y) {
      for (int x = left; x <= right && top < 0; ++x) {
        if (at(x, y) != transparent) top = y;
      }
    }
    for (int y = height - 1; y >= 0 && bottom < 0; --y) {
      for (int x = left; x <= right && bottom < 0; ++x) {
        if (at(x, y) != transparent) bottom = y;
      }
    }
  }
  if (right < 0 || top < 0) {
    Clear();
    return;
  }

  const int new_width = right - left + 1;
  const int new_height = bottom - top + 1;
  std::vector<std::uint8_t> cropped(static_cast<std::size_t>(new_width) * new_height);
  for (int y = 0; y < new_height; ++y) {
    const auto source = indices_.begin() + static_cast<std::ptrdiff_t>(y + top) * width + left;
    std::copy(source, source + new_width, cropped.begin() + static_cast<std::ptrdiff_t>(y) * new_width);
  }
  indices_ = std::move(cropped);
  left_ = static_cast<std::uint16_t>(left_ + left);
  top_ = static_cast<std::uint16_t>(top_ + top);
  width_ = static_cast<std::uint16_t>(new_width);
  height_ = static_cast<std::uint16_t>(new_height);
  DropFrameBitmap();
}

}  // namespace gleam::gif

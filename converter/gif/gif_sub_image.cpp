/*
 * Keeps a frame's size, index buffer and colour-table choice, and the list that owns the frames. A
 * change of width or height reallocates the index buffer. Every resize reports to the document
 * through FrameResized, so the Logical Screen grows with the frame. ActiveColorMap falls back from
 * the local table to the global one.
 */
#include <algorithm>

#include "converter/gif/gif_image.h"

namespace gleam::gif {

TGIFSubImage::TGIFSubImage(TGIFImage& image) : image_(&image), local_colors_(&image) {}

TGIFSubImage::~TGIFSubImage() {
  // Extensions refer back to the frame; they go while it is still whole.
  extensions_.Clear();
}

void TGIFSubImage::SetWidth(std::uint16_t width) {
  const bool changed = width != width_;
  width_ = width;
  Resized(changed);
}

void TGIFSubImage::SetHeight(std::uint16_t height) {
  const bool changed = height != height_;
  height_ = height;
  Resized(changed);
}

void TGIFSubImage::Resized(bool changed) {
  // When the size is unchanged, indices and bitmap are kept, but the document still re-checks its
  // screen against the frame.
  if (changed) {
    frame_bitmap_.reset();
    // Zero-filled, so every pixel starts at index 0; e.g. 3 x 2 gives six zero bytes, and a zero
    // side gives an empty buffer.
    indices_.assign(static_cast<std::size_t>(width_) * height_, 0);
    indices_.shrink_to_fit();
  }
  image_->FrameResized(*this);
}

bool TGIFSubImage::Empty() const { return indices_.empty() || width_ == 0 || height_ == 0; }

TGIFColorMap& TGIFSubImage::ActiveColorMap() {
  if (!local_colors_.Empty()) return local_colors_;
  if (!image_->GlobalColors().Empty()) return image_->GlobalColors();
  return local_colors_;
}

const TGIFColorMap& TGIFSubImage::ActiveColorMap() const {
  // Reuses the non-const selection, which only reads.
  return const_cast<TGIFSubImage*>(this)->ActiveColorMap();
}

void TGIFSubImage::Clear() {
  extensions_.Clear();
  local_colors_.Clear();
  indices_.clear();
  indices_.shrink_to_fit();
  frame_bitmap_.reset();
  left_ = top_ = width_ = height_ = 0;
  packed_ = 0;
  has_transparency_ = false;
}

TGIFVersion TGIFSubImage::Version() const {
  return (local_colors_.Sorted() || !extensions_.Empty()) ? gv89a : gv87a;
}

// ---- Frame list

int TGIFImageList::IndexOf(const TGIFSubImage* frame) const {
  for (std::size_t index = 0; index < items_.size(); ++index) {
    // Matches by address; returns -1 when the frame is not in the list.
    if (items_[index].get() == frame) return static_cast<int>(index);
  }
  return -1;
}

int TGIFImageList::Add(std::unique_ptr<TGIFSubImage> frame) {
  items_.push_back(std::move(frame));
  return Count() - 1;
}

void TGIFImageList::Delete(int index) {
  // The frame is moved out before the erase, so it is freed only after it has left the list.
  std::unique_ptr<TGIFSubImage> removed = std::move(items_.at(static_cast<std::size_t>(index)));
  items_.erase(items_.begin() + index);
}

void TGIFImageList::Clear() {
  while (!items_.empty()) Delete(Count() - 1);
}

}  // namespace gleam::gif

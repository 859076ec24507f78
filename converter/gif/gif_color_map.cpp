/*
 * A fixed array of 256 entries with a live count, a reserved-capacity figure and a Sorted flag.
 * Every change to the entries clears Sorted and calls Changed, which tells the owning document, if
 * there is one, to drop its cached bitmap. Bad indices are reported as warnings through that
 * document and fall back instead of throwing. Appending to a full table or reading an empty one
 * throws GIFException.
 */
#include "converter/gif/gif_color_map.h"

#include <algorithm>

#include "converter/gif/gif_exception.h"
#include "converter/gif/gif_image.h"

namespace gleam::gif {

int TGIFColorMap::BitsPerPixelFor(int count) {
  if (count <= 0) return 0;
  int bits = 1;
  while ((1 << bits) < count) ++bits;
  return bits;
}

void TGIFColorMap::SetCapacity(int requested) {
  // For example, 17 gives 32, 33 gives 64, and 250 gives 256 after the cap.
  int capacity = requested > 16 ? (requested + 31) / 32 * 32 : 16;
  capacity_ = std::min(capacity, kMaxColors);
}

int TGIFColorMap::AppendColor(imaging::Rgb color) {
  if (count_ >= kMaxColors) throw GIFException(kMsgColorTableOverflow);
  if (count_ >= capacity_) SetCapacity(count_ + 1);
  entries_[count_] = color;
  sorted_ = false;
  Changed();
  // Returns the slot just filled, then counts it.
  return count_++;
}

int TGIFColorMap::AppendUniqueColor(imaging::Rgb color) {
  const int found = FindColor(color);
  return found >= 0 ? found : AppendColor(color);
}

int TGIFColorMap::FindColor(imaging::Rgb color) const {
  // The scan runs forward on a sorted table and backward otherwise, so a duplicated colour
  // resolves to the lowest or the highest index.
  if (sorted_) {
    for (int index = 0; index < count_; ++index) {
      if (entries_[index] == color) return index;
    }
  } else {
    for (int index = count_ - 1; index >= 0; --index) {
      if (entries_[index] == color) return index;
    }
  }
  return -1;
}

imaging::Rgb TGIFColorMap::Colors(int index) const {
  if (count_ == 0) throw GIFException(kMsgColorTableEmpty);
  if (index < 0 || index >= count_) {
    Warning(kMsgInvalidColorIndex);
    index = 0;
  }
  return entries_[index];
}

imaging::Palette TGIFColorMap::ToPalette() const { return imaging::Palette(entries_.begin(), entries_.begin() + count_); }

void TGIFColorMap::Delete(int index) {
  if (index < 0 || index >= count_) {
    Warning(kMsgInvalidColorIndex);
    return;
  }
  std::copy(entries_.begin() + index + 1, entries_.begin() + count_, entries_.begin() + index);
  --count_;
  sorted_ = false;
  Changed();
}

void TGIFColorMap::Clear() {
  count_ = 0;
  capacity_ = 0;
  sorted_ = false;
  Changed();
}

void TGIFColorMap::Assign(const imaging::Palette& palette) {
  count_ = static_cast<int>(std::min<std::size_t>(palette.size(), kMaxColors));
  std::copy_n(palette.begin(), count_, entries_.begin());
  SetCapacity(count_);
  sorted_ = false;
  Changed();
}

void TGIFColorMap::ImportDIBColors(const std::uint8_t* quads, int count) {
  count_ = std::clamp(count, 0, kMaxColors);
  for (int index = 0; index < count_; ++index) {
    // Each quad is blue, green, red, reserved, so bytes 2, 1 and 0 give red, green and blue.
    const std::uint8_t* quad = quads + 4 * index;
    entries_[index] = {quad[2], quad[1], quad[0]};
  }
  SetCapacity(count_);
  sorted_ = false;
  Changed();
}

void TGIFColorMap::Truncate(int count) {
  count_ = std::clamp(count, 0, count_);
  sorted_ = false;
  Changed();
}

void TGIFColorMap::Warning(const char* message) const {
  if (image_ != nullptr) image_->Warning(message);
}

void TGIFColorMap::Changed() {
  // The document keeps no system palette of its own; the cached document bitmap carries
  // the colours, so it goes.
  if (image_ != nullptr) image_->Changed();
}

}  // namespace gleam::gif

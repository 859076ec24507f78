// TGIFColorMap::SortByUse: orders a colour table by decreasing use.

#include <array>
#include <cstdint>
#include <vector>

#include "converter/gif/gif_image.h"
#include "converter/gif/index_histogram.h"
#include "converter/gif/index_scans.h"
#include "converter/gif/middle_pivot_sort.h"

namespace gleam::gif {
namespace {

// Total pixels using one table entry across the frames, and the entry's position before sorting.
struct UsePair {
  std::int64_t count = 0;
  int old_index = 0;
};

// The frames whose pixels index `table`: for the global table every frame that uses it,
// for a local table its own frame.
std::vector<TGIFSubImage*> FramesUsing(TGIFImage* image, const TGIFColorMap& table) {
  std::vector<TGIFSubImage*> frames;
  if (image == nullptr) return frames;
  // Tables are told apart by address.
  const bool global = &table == &image->GlobalColors();
  for (const auto& frame : image->Frames()) {
    const bool uses = global ? &frame->ActiveColorMap() == &table : &frame->LocalColors() == &table;
    if (uses) frames.push_back(frame.get());
  }
  return frames;
}

}  // namespace

bool TGIFColorMap::SortByUse() {
  // Zero or one entry has nothing to reorder; returns false with sorted_ untouched.
  if (count_ <= 1) return false;
  // Set before the early return below, so an already ordered table is marked sorted too.
  sorted_ = true;

  const std::vector<TGIFSubImage*> frames = FramesUsing(image_, *this);
  std::vector<UsePair> pairs(static_cast<std::size_t>(count_));
  for (int index = 0; index < count_; ++index) pairs[index].old_index = index;
  for (const TGIFSubImage* frame : frames) {
    const std::array<std::int64_t, 256> counts = CountIndices(frame->Indices());
    // Only the first count_ histogram slots are summed.
    for (int index = 0; index < count_; ++index) pairs[index].count += counts[index];
  }
  MiddlePivotSort(pairs, [](const UsePair& pair) { return pair.count; });

  bool in_order = true;
  // An identity permutation means no pixel or entry needs rewriting.
  for (int k = 0; k < count_; ++k) in_order = in_order && pairs[k].old_index == k;
  if (in_order) return true;

  std::array<std::uint8_t, kMaxColors> translation;
  // Indices at or above count_ map to themselves.
  for (int index = 0; index < kMaxColors; ++index) translation[index] = static_cast<std::uint8_t>(index);
  // Maps old position to new: pairs with old indices 2, 0, 1 give translation[2] = 0, [0] = 1, [1]
  // = 2.
  for (int k = 0; k < count_; ++k) translation[pairs[k].old_index] = static_cast<std::uint8_t>(k);
  for (TGIFSubImage* frame : frames) {
    TranslateIndices(frame->Indices().data(), frame->Indices().size(), translation);
    // The transparent index moves with its colour, otherwise transparency would fall on another
    // entry.
    if (frame->HasTransparency() && frame->ControlExtension() != nullptr) {
      frame->ControlExtension()->SetTransparentIndex(
          translation[frame->ControlExtension()->TransparentIndex()]);
    }
  }

  // Copied because entries_ is overwritten in place from old positions.
  const std::array<imaging::Rgb, kMaxColors> old_entries = entries_;
  int used = count_;
  for (int k = count_ - 1; k >= 0; --k) {
    // Ends at the lowest position with a zero count: counts 9, 4, 0, 0 give used = 2, dropping the
    // unused tail.
    if (pairs[k].count == 0) used = k;
  }
  for (int k = 0; k < count_; ++k) entries_[k] = old_entries[pairs[k].old_index];
  count_ = used;
  Changed();
  return true;
}

}  // namespace gleam::gif

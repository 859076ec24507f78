#include "converter/gif/merge_frames.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "converter/gif/frame_rect.h"
#include "converter/gif/frame_workers.h"

namespace gleam::gif {
namespace {

constexpr imaging::Rgb kBlack{0, 0, 0};

// What comparing a frame with its previous frame found, without changing either.
struct Repeats {
  bool one_by_one = false;      // the comparison needs the one-threaded MergeWithPrevious
  bool compared = false;        // the pixel loop ran (the frame's palette bitmap then goes)
  bool any = false;              // some pixel repeats
  std::vector<std::uint64_t> mask;  // one bit per index of the frame's buffer: it repeats
};

int PreviousIndex(const TGIFImageList& frames, int i) {
  int j = i - 1;
  while (j > 0 && frames[j].ControlExtension() != nullptr && frames[j].ControlExtension()->DisposalMethod() == 3)
    --j;
  return j;
}

bool DisposesToBackgroundOrPrevious(const TGIFSubImage& frame) {
  const TGIFGraphicControlExtension* control = frame.ControlExtension();
  return control != nullptr && (control->DisposalMethod() == 2 || control->DisposalMethod() == 3);
}

// The pixels of `frame` equal in colour to those of `previous`, for the common case of two
// frames with their own colour tables and every index inside its table. Anything else
// (shared tables, indices outside the table) is left to MergeWithPrevious.
Repeats FindRepeats(const TGIFSubImage& frame, const TGIFSubImage& previous) {
  Repeats found;
  if (frame.Empty() || previous.Empty() || DisposesToBackgroundOrPrevious(previous)) return found;
  const std::optional<FrameRect> common = Intersection(RectOf(frame), RectOf(previous));
  if (!common) return found;
  const TGIFColorMap& own_table = frame.LocalColors();
  const TGIFColorMap& previous_table = previous.LocalColors();
  if (own_table.Empty() || previous_table.Empty()) {
    found.one_by_one = true;
    return found;
  }
  const int transparent = frame.HasTransparency() ? frame.ControlExtension()->TransparentIndex() : -1;
  const int previous_transparent =
      previous.HasTransparency() ? previous.ControlExtension()->TransparentIndex() : -1;
  // Colours as comparable numbers; an index outside a table is marked and sends the frame
  // to the one-threaded merge, which reports it.
  constexpr std::uint32_t kOutside = 0xFFFFFFFFu;
  std::array<std::uint32_t, TGIFColorMap::kMaxColors> own_colors;
  std::array<std::uint32_t, TGIFColorMap::kMaxColors> previous_colors;
  own_colors.fill(kOutside);
  previous_colors.fill(kOutside - 1);
  for (int k = 0; k < own_table.Count(); ++k) own_colors[k] = TGIFColorMap::ColorValue(own_table[k]);
  for (int k = 0; k < previous_table.Count(); ++k) previous_colors[k] = TGIFColorMap::ColorValue(previous_table[k]);

  found.compared = true;
  found.mask.assign((frame.Indices().size() + 63) / 64, 0);
  const int span = common->right - common->left;
  for (int y = common->top; y < common->bottom; ++y) {
    const std::size_t own_start =
        static_cast<std::size_t>(y - frame.Top()) * frame.Width() + (common->left - frame.Left());
    const std::uint8_t* own = frame.Indices().data() + own_start;
    const std::uint8_t* earlier = previous.Indices().data() +
                                  static_cast<std::size_t>(y - previous.Top()) * previous.Width() +
                                  (common->left - previous.Left());
    for (int k = 0; k < span; ++k) {
      const int s = own[k];
      const int q = earlier[k];
      if (s == transparent || q == previous_transparent) continue;
      const std::uint32_t colour = own_colors[s];
      if (colour == kOutside || previous_colors[q] == kOutside - 1) {
        found.one_by_one = true;
        found.mask.clear();
        found.any = false;
        return found;
      }
      if (colour == previous_colors[q]) {
        const std::size_t position = own_start + k;
        found.mask[position / 64] |= std::uint64_t{1} << (position % 64);
        found.any = true;
      }
    }
  }
  return found;
}

// The changes MergeWithPrevious makes once the repeats are known: a transparent index (a new
// black entry of the frame's own table when it had none) and the control extension.
// Returns the transparent index, or -1 when nothing changes.
int TakeRepeats(TGIFSubImage& frame, const Repeats& found) {
  const bool had_transparency = frame.HasTransparency();
  if (!had_transparency && frame.LocalColors().Count() >= TGIFColorMap::kMaxColors) return -1;
  int transparent = had_transparency ? frame.ControlExtension()->TransparentIndex() : -1;
  if (found.any && transparent < 0) transparent = frame.LocalColors().AppendColor(kBlack);
  if (!had_transparency && transparent >= 0) {
    TGIFGraphicControlExtension* control = frame.ControlExtension();
    if (control == nullptr) control = &frame.FrameExtensions().Add(std::make_unique<TGIFGraphicControlExtension>(frame));
    control->SetTransparentColorFlag(true);
    control->SetTransparentIndex(transparent);
  }
  frame.DropFrameBitmap();
  return found.any ? transparent : -1;
}

}  // namespace

void MergeAllWithPrevious(TGIFImage& image, const std::function<void(bool)>& visited) {
  TGIFImageList& frames = image.Frames();
  // Frame i is compared with a frame before it that no earlier step of this loop has
  // changed, so a batch of frames can be compared at once and then changed in order.
  image.Changed();
  const int batch = std::max(1, 4 * FrameWorkerCount());
  std::vector<Repeats> found;
  std::vector<int> transparent;
  for (int last = frames.Count() - 1; last >= 1; last -= batch) {
    const int first = std::max(1, last - batch + 1);
    const int size = last - first + 1;
    found.assign(static_cast<std::size_t>(size), Repeats());
    transparent.assign(static_cast<std::size_t>(size), -1);
    ForEachFrame(size, [&](int k) {
      const int i = last - k;
      found[k] = FindRepeats(frames[i], frames[PreviousIndex(frames, i)]);
    });
    for (int k = 0; k < size; ++k) {
      const int i = last - k;
      if (found[k].one_by_one) {
        frames[i].MergeWithPrevious(&frames[PreviousIndex(frames, i)]);
      } else if (found[k].compared) {
        transparent[k] = TakeRepeats(frames[i], found[k]);
      }
    }
    ForEachFrame(size, [&](int k) {
      if (transparent[k] < 0) return;
      std::uint8_t* indices = frames[last - k].Indices().data();
      const std::vector<std::uint64_t>& mask = found[k].mask;
      for (std::size_t word = 0; word < mask.size(); ++word) {
        for (std::uint64_t bits = mask[word]; bits != 0; bits &= bits - 1)
          indices[word * 64 + static_cast<std::size_t>(std::countr_zero(bits))] = static_cast<std::uint8_t>(transparent[k]);
      }
      std::vector<std::uint64_t>().swap(found[k].mask);
    });
    for (int k = 0; k < size; ++k) visited(frames[last - k].HasTransparency());
  }
}

}  // namespace gleam::gif

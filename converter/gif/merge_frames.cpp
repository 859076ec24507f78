#include "converter/gif/merge_frames.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "converter/gif/frame_rect.h"
#include "converter/gif/frame_workers.h"
#include "converter/gif/index_scans.h"

namespace gleam::gif {
namespace {

constexpr imaging::Rgb kBlack{0, 0, 0};

// What comparing a frame with its previous frame found, without changing either.
struct Repeats {
  bool one_by_one = false;         // the comparison needs the one-threaded MergeWithPrevious
  bool compared = false;           // the pixel loop ran (the frame's palette bitmap then goes)
  bool any = false;                // some pixel repeats
  std::vector<std::uint8_t> mask;  // per index of the frame's buffer: 1 when it repeats
};

int PreviousIndex(const TGIFImageList& frames, int i) {
  int j = i - 1;
  while (j > 0 && frames[j].ControlExtension() != nullptr &&
         frames[j].ControlExtension()->DisposalMethod() == 3)
    --j;
  return j;
}

bool DisposesToBackgroundOrPrevious(const TGIFSubImage& frame) {
  const TGIFGraphicControlExtension* control = frame.ControlExtension();
  return control != nullptr && (control->DisposalMethod() == 2 || control->DisposalMethod() == 3);
}

// Such a frame clears its own area afterwards: it keeps every pixel (see MergeWithPrevious).
bool DisposesToBackground(const TGIFSubImage& frame) {
  const TGIFGraphicControlExtension* control = frame.ControlExtension();
  return control != nullptr && control->DisposalMethod() == 2;
}

// For each index of the frame's table, the index of the previous frame's table with the same
// colour, or a value no previous index has; none when the previous table repeats a colour or
// uses all 256 indices (then colours are compared pixel by pixel).
std::optional<IndexTranslation> Translation(
    const std::array<std::uint32_t, TGIFColorMap::kMaxColors>& own_colors, int own_count,
    const std::array<std::uint32_t, TGIFColorMap::kMaxColors>& previous_colors, int previous_count) {
  if (previous_count >= 256) return std::nullopt;
  std::vector<std::pair<std::uint32_t, int>> previous(static_cast<std::size_t>(previous_count));
  for (int j = 0; j < previous_count; ++j) previous[j] = {previous_colors[j], j};
  std::sort(previous.begin(), previous.end());
  for (std::size_t j = 1; j < previous.size(); ++j) {
    if (previous[j].first == previous[j - 1].first) return std::nullopt;
  }
  IndexTranslation translation;
  translation.fill(static_cast<std::uint8_t>(previous_count));  // matches no index below the count
  for (int i = 0; i < own_count; ++i) {
    const auto match = std::lower_bound(previous.begin(), previous.end(), std::make_pair(own_colors[i], 0));
    if (match != previous.end() && match->first == own_colors[i])
      translation[i] = static_cast<std::uint8_t>(match->second);
  }
  return translation;
}

// The pixels of `frame` equal in colour to those of `previous` (0xFF in the mask), for the
// common case of two frames with their own colour tables and every index inside its table.
// Anything else (shared tables, indices outside the table) is left to MergeWithPrevious.
// `mask` is a buffer to reuse.
Repeats FindRepeats(const TGIFSubImage& frame, const TGIFSubImage& previous, std::vector<std::uint8_t> mask) {
  Repeats found;
  found.mask = std::move(mask);
  if (frame.Empty() || previous.Empty() || DisposesToBackgroundOrPrevious(previous) ||
      DisposesToBackground(frame))
    return found;
  const std::optional<FrameRect> common = Intersection(RectOf(frame), RectOf(previous));
  if (!common) return found;
  const TGIFColorMap& own_table = frame.LocalColors();
  const TGIFColorMap& previous_table = previous.LocalColors();
  if (own_table.Empty() || previous_table.Empty()) {
    found.one_by_one = true;
    return found;
  }
  // An index outside its table (which MergeWithPrevious reports) sends the frame there.
  const auto within = [](const TGIFSubImage& image, const TGIFColorMap& table) {
    return HighestIndex(image.Indices().data(), image.Indices().size()) < table.Count();
  };
  if (!within(frame, own_table) || !within(previous, previous_table)) {
    found.one_by_one = true;
    return found;
  }
  const int transparent = frame.HasTransparency() ? frame.ControlExtension()->TransparentIndex() : -1;
  const int previous_transparent =
      previous.HasTransparency() ? previous.ControlExtension()->TransparentIndex() : -1;
  std::array<std::uint32_t, TGIFColorMap::kMaxColors> own_colors{};
  std::array<std::uint32_t, TGIFColorMap::kMaxColors> previous_colors{};
  for (int k = 0; k < own_table.Count(); ++k) own_colors[k] = TGIFColorMap::ColorValue(own_table[k]);
  for (int k = 0; k < previous_table.Count(); ++k)
    previous_colors[k] = TGIFColorMap::ColorValue(previous_table[k]);
  // The transparent pixels of either frame never repeat: their colours are made unequal.
  if (transparent >= 0) own_colors[transparent] = 0x01000000u;
  if (previous_transparent >= 0) previous_colors[previous_transparent] = 0x02000000u;

  found.compared = true;
  const std::size_t frame_size = frame.Indices().size();
  if (common->left == frame.Left() && common->top == frame.Top() &&
      common->right - common->left == frame.Width() && common->bottom - common->top == frame.Height()) {
    found.mask.resize(frame_size);  // every byte is written below
  } else {
    found.mask.assign(frame_size, 0);
  }
  const int span = common->right - common->left;
  const std::optional<IndexTranslation> translation =
      Translation(own_colors, own_table.Count(), previous_colors, previous_table.Count());
  std::uint8_t any = 0;
  for (int y = common->top; y < common->bottom; ++y) {
    const std::size_t own_start =
        static_cast<std::size_t>(y - frame.Top()) * frame.Width() + (common->left - frame.Left());
    const std::uint8_t* own = frame.Indices().data() + own_start;
    const std::uint8_t* earlier = previous.Indices().data() +
                                  static_cast<std::size_t>(y - previous.Top()) * previous.Width() +
                                  (common->left - previous.Left());
    std::uint8_t* repeats = found.mask.data() + own_start;
    if (translation) {
      if (MarkRepeats(own, earlier, static_cast<std::size_t>(span), *translation, repeats)) any = 1;
      continue;
    }
    for (int k = 0; k < span; ++k) {
      const std::uint8_t repeat = own_colors[own[k]] == previous_colors[earlier[k]] ? 0xFF : 0;
      repeats[k] = repeat;
      any |= repeat;
    }
  }
  found.any = any != 0;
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
    if (control == nullptr)
      control = &frame.FrameExtensions().Add(std::make_unique<TGIFGraphicControlExtension>(frame));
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
  // The repeat masks of a batch (a byte per pixel) stay within about 16 MiB; a few frames per
  // thread keep every thread busy, and fewer masks mean less fresh memory to fault in.
  const std::size_t screen =
      std::max<std::size_t>(1, static_cast<std::size_t>(image.Width()) * image.Height());
  const std::size_t per_batch = std::min<std::size_t>(64, 4 * static_cast<std::size_t>(FrameWorkerCount()));
  const int batch = static_cast<int>(std::clamp<std::size_t>((std::size_t{16} << 20) / screen, 1, per_batch));
  std::vector<Repeats> found;
  std::vector<int> transparent;
  std::vector<std::vector<std::uint8_t>> masks(static_cast<std::size_t>(batch));  // reused by every batch
  for (int last = frames.Count() - 1; last >= 1; last -= batch) {
    const int first = std::max(1, last - batch + 1);
    const int size = last - first + 1;
    found.assign(static_cast<std::size_t>(size), Repeats());
    transparent.assign(static_cast<std::size_t>(size), -1);
    ForEachFrame(size, [&](int k) {
      const int i = last - k;
      found[k] = FindRepeats(frames[i], frames[PreviousIndex(frames, i)], std::move(masks[k]));
    });
    for (int k = 0; k < size; ++k) {
      const int i = last - k;
      if (found[k].one_by_one) {
        frames[i].MergeWithPrevious(&frames[PreviousIndex(frames, i)]);
      } else if (found[k].compared) {
        transparent[k] = TakeRepeats(frames[i], found[k]);
      }
      visited(frames[i].HasTransparency());
    }
    ForEachFrame(size, [&](int k) {
      if (transparent[k] >= 0) {
        ReplaceMasked(frames[last - k].Indices().data(), found[k].mask.data(), found[k].mask.size(),
                      static_cast<std::uint8_t>(transparent[k]));
      }
      masks[k] = std::move(found[k].mask);
    });
  }
}

}  // namespace gleam::gif

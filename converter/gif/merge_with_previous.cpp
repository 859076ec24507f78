// TGIFSubImage::MergeWithPrevious: pixels that repeat the earlier frame become transparent.

#include <array>

#include "converter/gif/frame_rect.h"
#include "converter/gif/gif_image.h"

namespace gleam::gif {
namespace {

constexpr imaging::Rgb kBlack{0, 0, 0};

bool DisposesToBackgroundOrPrevious(const TGIFSubImage& frame) {
  const TGIFGraphicControlExtension* control = frame.ControlExtension();
  return control != nullptr && (control->DisposalMethod() == 2 || control->DisposalMethod() == 3);
}

bool DisposesToBackground(const TGIFSubImage& frame) {
  const TGIFGraphicControlExtension* control = frame.ControlExtension();
  return control != nullptr && control->DisposalMethod() == 2;
}

bool CanTakeAnotherColor(TGIFSubImage& frame) {
  const TGIFColorMap& local = frame.LocalColors();
  if (!local.Empty()) return local.Count() < TGIFColorMap::kMaxColors;
  const TGIFColorMap& global = frame.Image().GlobalColors();
  return !global.Empty() && global.Count() < TGIFColorMap::kMaxColors;
}

// The transparent index for a frame that has none yet: a new black entry of its local
// table, or the one another global-table frame already uses, or a new black global entry.
int DecideTransparentIndex(TGIFSubImage& frame) {
  if (!frame.LocalColors().Empty()) return frame.LocalColors().AppendColor(kBlack);
  for (const auto& other : frame.Image().Frames()) {
    if (other.get() != &frame && other->HasTransparency() && other->LocalColors().Empty()) {
      return other->ControlExtension()->TransparentIndex();
    }
  }
  return frame.Image().GlobalColors().AppendColor(kBlack);
}

// The colour of every possible index of a table, as read through Colors(): an index outside
// the table reads entry 0 (reported once, when a pixel actually uses one).
class TableColors {
 public:
  explicit TableColors(const TGIFColorMap& table) : table_(table) {
    values_.fill(TGIFColorMap::ColorValue(table[0]));
    for (int index = 0; index < table.Count(); ++index)
      values_[index] = TGIFColorMap::ColorValue(table[index]);
  }
  std::uint32_t operator[](int index) {
    if (index >= table_.Count() && !warned_) {
      warned_ = true;
      table_.Colors(index);  // reports "Invalid color index"
    }
    return values_[index];
  }

 private:
  const TGIFColorMap& table_;
  std::array<std::uint32_t, TGIFColorMap::kMaxColors> values_{};
  bool warned_ = false;
};

}  // namespace

void TGIFSubImage::MergeWithPrevious(TGIFSubImage* previous) {
  // A frame disposed to the background clears its own area afterwards; pixels it left to the
  // frame below, once cropped away, would stay on screen.
  if (Empty() || previous == nullptr || previous->Empty() || DisposesToBackgroundOrPrevious(*previous) ||
      DisposesToBackground(*this))
    return;
  const std::optional<FrameRect> common = Intersection(RectOf(*this), RectOf(*previous));
  if (!common) return;

  const bool had_transparency = HasTransparency();
  int transparent = -1;  // undecided
  if (had_transparency) {
    transparent = control_extension_->TransparentIndex();
  } else if (!CanTakeAnotherColor(*this)) {
    return;
  }
  const int previous_transparent =
      previous->HasTransparency() ? previous->ControlExtension()->TransparentIndex() : -1;

  TGIFColorMap& own_table = ActiveColorMap();
  const TGIFColorMap& previous_table = previous->ActiveColorMap();
  const bool same_table = &own_table == &previous_table;
  const bool comparable = same_table || (!own_table.Empty() && !previous_table.Empty());
  if (!comparable) return;

  // Entries appended below (the transparent black) never match: pixels holding it are skipped.
  TableColors own_colors(own_table);
  TableColors previous_colors(previous_table);
  for (int y = common->top; y < common->bottom; ++y) {
    std::uint8_t* own =
        indices_.data() + static_cast<std::size_t>(y - top_) * width_ + (common->left - left_);
    const std::uint8_t* earlier = previous->Indices().data() +
                                  static_cast<std::size_t>(y - previous->Top()) * previous->Width() +
                                  (common->left - previous->Left());
    for (int k = 0; k < common->right - common->left; ++k) {
      const int s = own[k];
      const int q = earlier[k];
      if (s == transparent || q == previous_transparent) continue;
      const bool match = same_table ? s == q : own_colors[s] == previous_colors[q];
      if (!match) continue;
      if (transparent < 0) transparent = DecideTransparentIndex(*this);
      own[k] = static_cast<std::uint8_t>(transparent);
    }
  }

  if (!had_transparency && transparent >= 0) {
    TGIFGraphicControlExtension* control = control_extension_;
    if (control == nullptr) {
      control = &extensions_.Add(std::make_unique<TGIFGraphicControlExtension>(*this));
    }
    control->SetTransparentColorFlag(true);
    control->SetTransparentIndex(transparent);
  }
  DropFrameBitmap();
}

}  // namespace gleam::gif

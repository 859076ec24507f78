/*
 * Replaces the global and local colour tables with one shared global table built from pixel
 * counts. CountFrames fills one histogram per table and gathers pointers to its used entries in
 * merged_; MergeEqualColors joins equal colours across tables; AssignNewIndices keeps the most
 * counted colours and maps the rest to near ones; RewriteFrames translates every frame's indices.
 * The steps must run in that order, since each reads the sort and fields the one before it left,
 * and merged_ points into entries owned by histograms_.
 */
#include "converter/gif/color_map_optimizer.h"

#include <cstdlib>
#include <utility>

#include "converter/gif/frame_workers.h"
#include "converter/gif/index_histogram.h"
#include "converter/gif/index_scans.h"
#include "converter/gif/middle_pivot_sort.h"

namespace gleam::gif {
namespace {

// One index is kept free for the transparent colour, appended after the kept colours.
constexpr int kLimitWithTransparency = 255;

// Red sits in the low byte: 0x0000FF is (255, 0, 0).
imaging::Rgb ColorOf(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF),
          static_cast<std::uint8_t>((value >> 16) & 0xFF)};
}

// Sums range 0..765 and serve as a rough distance between colours.
int ComponentSum(std::uint32_t value) {
  const imaging::Rgb colour = ColorOf(value);
  return colour.r + colour.g + colour.b;
}

std::int64_t CountKey(const THistogramEntry* entry) {
  return entry->count;
}

}  // namespace

// Serial counting that also repairs the frame: a pixel outside the table is set to index 0 and
// counted there, with one warning per frame. Pixels of the transparent index are not counted.
void TColorMapOptimizer::Count(THistogram& histogram, TGIFSubImage& frame) {
  const int entries = static_cast<int>(histogram.entries.size());
  const bool transparent = frame.HasTransparency() && frame.ControlExtension() != nullptr;
  const int transparent_index = transparent ? frame.ControlExtension()->TransparentIndex() : -1;
  bool any_transparent = false;
  bool warned = false;
  for (std::uint8_t& index : frame.Indices()) {
    if (index == transparent_index) {
      any_transparent = true;
      continue;
    }
    if (index >= entries) {
      if (!warned) image_.Warning(kMsgColorNotInTable);
      warned = true;
      index = 0;
    }
    ++histogram.entries[index].count;
  }
  // A transparent index no pixel uses is dropped, unless the frame disposes through transparency.
  if (transparent && !any_transparent && !DisposesThroughTransparency(frame)) {
    frame.ControlExtension()->SetTransparentIndex(0);
    frame.ControlExtension()->SetTransparentColorFlag(false);
  }
  transparency_used_ =
      transparency_used_ || any_transparent || (transparent && DisposesThroughTransparency(frame));
  histogram.frames.push_back(&frame);
}

// Reads the frame without changing it, so workers can run it side by side; it returns false at the
// first index outside the table with a nonzero count, leaving the repair to Count. The char
// out-parameter gives each worker its own byte, where vector<bool> would pack bits.
bool TColorMapOptimizer::CountWithinTable(THistogram& histogram, const TGIFSubImage& frame,
                                          char& any_transparent) {
  const int entries = static_cast<int>(histogram.entries.size());
  const bool transparent = frame.HasTransparency() && frame.ControlExtension() != nullptr;
  const int transparent_index = transparent ? frame.ControlExtension()->TransparentIndex() : -1;
  const std::array<std::int64_t, TGIFColorMap::kMaxColors> counts = CountIndices(frame.Indices());
  for (int index = 0; index < TGIFColorMap::kMaxColors; ++index) {
    if (index == transparent_index) {
      // A transparent index beyond the table is skipped here rather than refused.
      any_transparent = counts[index] > 0;
    } else if (index >= entries) {
      if (counts[index] > 0) return false;
    } else {
      histogram.entries[index].count = counts[index];
    }
  }
  return true;
}

void TColorMapOptimizer::CountFrames() {
  auto make_histogram = [](TGIFColorMap& table) {
    auto histogram = std::make_unique<THistogram>();
    histogram->color_map = &table;
    histogram->entries.resize(static_cast<std::size_t>(table.Count()));
    for (int index = 0; index < table.Count(); ++index) {
      histogram->entries[index].old_index = index;
      histogram->entries[index].color = TGIFColorMap::ColorValue(table[index]);
    }
    return histogram;
  };

  if (!image_.GlobalColors().Empty()) {
    auto global = make_histogram(image_.GlobalColors());
    for (const auto& frame : image_.Frames()) {
      if (!frame->Empty() && frame->LocalColors().Empty()) Count(*global, *frame);
    }
    // Kept only when some frame uses the global table.
    if (!global->frames.empty()) histograms_.push_back(std::move(global));
  }
  // Local tables are counted on the worker threads, each frame into its own histogram; a
  // frame with an index outside its table is counted again here, in order, so that the
  // warning and the repair happen as they would one frame after the other.
  std::vector<TGIFSubImage*> local_frames;
  for (const auto& frame : image_.Frames()) {
    if (!frame->Empty() && !frame->LocalColors().Empty()) local_frames.push_back(frame.get());
  }
  const int local_count = static_cast<int>(local_frames.size());
  std::vector<std::unique_ptr<THistogram>> locals(local_frames.size());
  std::vector<char> counted(local_frames.size(), 0);
  std::vector<char> any_transparent(local_frames.size(), 0);
  ForEachFrame(local_count, [&](int k) {
    locals[k] = make_histogram(local_frames[k]->LocalColors());
    counted[k] = CountWithinTable(*locals[k], *local_frames[k], any_transparent[k]);
  });
  for (int k = 0; k < local_count; ++k) {
    TGIFSubImage& frame = *local_frames[k];
    if (!counted[k]) {
      // Counts written before the failed check are cleared for the serial recount.
      for (THistogramEntry& entry : locals[k]->entries) entry.count = 0;
      Count(*locals[k], frame);
    } else {
      // The same transparency rule as Count, applied from the worker's result.
      const bool keeps_flag = frame.HasTransparency() && DisposesThroughTransparency(frame);
      if (frame.HasTransparency() && frame.ControlExtension() != nullptr && !any_transparent[k] &&
          !keeps_flag) {
        frame.ControlExtension()->SetTransparentIndex(0);
        frame.ControlExtension()->SetTransparentColorFlag(false);
      }
      transparency_used_ = transparency_used_ || any_transparent[k] || keeps_flag;
      locals[k]->frames.push_back(&frame);
    }
    histograms_.push_back(std::move(locals[k]));
  }

  for (const auto& histogram : histograms_) {
    for (THistogramEntry& entry : histogram->entries) histogram->used.push_back(&entry);
    // Everything from the first zero count onward is dropped, so used holds only the used colours
    // as long as the sort leaves zero counts at the end.
    MiddlePivotSort(histogram->used, CountKey);
    const auto first_unused = std::find_if(histogram->used.begin(), histogram->used.end(),
                                           [](const THistogramEntry* entry) { return entry->count == 0; });
    histogram->used.erase(first_unused, histogram->used.end());
    // merged_ holds pointers into histogram entries, so histograms_ must stay unchanged until the
    // frames are rewritten.
    merged_.insert(merged_.end(), histogram->used.begin(), histogram->used.end());
  }
}

// Equal colours of different tables become one entry holding the summed count.
void TColorMapOptimizer::MergeEqualColors() {
  // The colour value reads blue * 65536 + green * 256 + red.
  MiddlePivotSort(merged_, [](const THistogramEntry* entry) { return entry->color; });
  // Optimize returns before this when merged_ is empty, so front() has an element. After the sort
  // equal colours are adjacent and the first of each run gathers the counts: red counted 30 in the
  // global table and 12 in a local one becomes 42 and 0, the second pointing at the first.
  THistogramEntry* representative = merged_.front();
  for (std::size_t k = 1; k < merged_.size(); ++k) {
    THistogramEntry* entry = merged_[k];
    if (entry->color == representative->color) {
      representative->count += entry->count;
      entry->count = 0;
      entry->representative = representative;
    } else {
      representative = entry;
    }
  }
}

void TColorMapOptimizer::AssignNewIndices() {
  // Sorted by count again; the loop below keeps the prefix of nonzero counts, up to the limit.
  MiddlePivotSort(merged_, CountKey);
  const int limit = transparency_used_ ? kLimitWithTransparency : TGIFColorMap::kMaxColors;
  int kept = 0;
  while (kept < static_cast<int>(merged_.size()) && kept < limit && merged_[kept]->count > 0) ++kept;
  for (int k = 0; k < kept; ++k) {
    merged_[k]->new_index = k;
    final_table_.push_back(ColorOf(merged_[k]->color));
  }
  // A colour that did not fit takes the kept colour with the closest component sum.
  for (std::size_t k = kept; k < merged_.size(); ++k) {
    THistogramEntry* entry = merged_[k];
    if (entry->count <= 0) continue;
    // 765 is the largest possible difference; index 0 is the fallback. Ties keep the earlier, more
    // counted candidate: sum 60 against kept sums 50 and 70 picks the sum 50 colour.
    int best_distance = 765;
    entry->new_index = 0;
    for (int candidate = 0; candidate < kept; ++candidate) {
      const int distance = std::abs(ComponentSum(entry->color) - ComponentSum(merged_[candidate]->color));
      if (distance < best_distance) {
        best_distance = distance;
        entry->new_index = candidate;
      }
    }
  }
  // Runs after the loop above so that a representative beyond the limit already has its remapped
  // index to pass on.
  for (std::size_t k = kept; k < merged_.size(); ++k) {
    THistogramEntry* entry = merged_[k];
    if (entry->count <= 0 && entry->representative != nullptr)
      entry->new_index = entry->representative->new_index;
  }
  if (transparency_used_) {
    // The transparent slot follows the kept colours, so its index is at most 255.
    transparent_index_ = static_cast<int>(final_table_.size());
    final_table_.push_back({0, 0, 0});
  }
}

void TColorMapOptimizer::RewriteFrames() {
  for (const auto& frame : image_.Frames()) frame->LocalColors().Clear();
  TGIFGlobalColorMap& global = image_.GlobalColors();
  global.Assign(final_table_);
  global.SetSorted(true);

  using Translation = std::array<std::uint8_t, TGIFColorMap::kMaxColors>;
  // Old index to new index per histogram; old indices not in used stay 0.
  std::vector<Translation> translations(histograms_.size(), Translation{});
  std::vector<std::pair<TGIFSubImage*, const Translation*>> work;
  for (std::size_t h = 0; h < histograms_.size(); ++h) {
    for (const THistogramEntry* entry : histograms_[h]->used) {
      translations[h][entry->old_index] = static_cast<std::uint8_t>(entry->new_index);
    }
    for (TGIFSubImage* frame : histograms_[h]->frames) work.emplace_back(frame, &translations[h]);
  }
  // Each frame is rewritten on its own; the transparent index is valid in the new table.
  ForEachFrame(static_cast<int>(work.size()), [&](int k) {
    TGIFSubImage* frame = work[k].first;
    // Copied because the transparent override belongs to this frame, while frames of one table
    // share the translation.
    Translation translation = *work[k].second;
    if (transparency_used_ && frame->HasTransparency() && frame->ControlExtension() != nullptr) {
      translation[frame->ControlExtension()->TransparentIndex()] =
          static_cast<std::uint8_t>(transparent_index_);
      frame->ControlExtension()->SetTransparentIndex(transparent_index_);
    }
    TranslateIndices(frame->Indices().data(), frame->Indices().size(), translation);
  });
  // Each frame's bitmap is dropped, its indices and table having changed.
  for (const auto& frame : image_.Frames()) frame->DropFrameBitmap();
}

void TColorMapOptimizer::Optimize() {
  CountFrames();
  // Without a single counted pixel there is no table to build: the frames stay as they are.
  if (merged_.empty()) return;
  MergeEqualColors();
  AssignNewIndices();
  RewriteFrames();
}

void TGIFImage::ShareColorMap() {
  TColorMapOptimizer optimizer(*this);
  optimizer.Optimize();
  Changed();
}

}  // namespace gleam::gif

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "converter/gif/gif_image.h"

namespace gleam::gif {

// One colour of a table, as counted over the frames that use the table.
struct THistogramEntry {
  std::int64_t count = 0;
  int old_index = 0;
  int new_index = 256;                        // 256 until assigned
  std::uint32_t color = 0;                    // blue << 16 | green << 8 | red
  THistogramEntry* representative = nullptr;  // set once merged into an equal colour
};

// The use of one colour table: its entries and the frames counted into it.
struct THistogram {
  TGIFColorMap* color_map = nullptr;
  std::vector<TGIFSubImage*> frames;
  std::vector<THistogramEntry> entries;  // indexed by old index
  std::vector<THistogramEntry*> used;    // entries with a positive count, most used first
};

// Replaces every frame's local colour table by one global table holding the most used
// colours of all tables (at most 256, or 255 plus a black transparent entry) and rewrites
// the frames' indices into it.
class TColorMapOptimizer {
 public:
  explicit TColorMapOptimizer(TGIFImage& image) : image_(image) {}
  void Optimize();

 private:
  void CountFrames();
  void Count(THistogram& histogram, TGIFSubImage& frame);
  // Count without changing anything; false when an index lies outside the table.
  static bool CountWithinTable(THistogram& histogram, const TGIFSubImage& frame, char& any_transparent);
  void MergeEqualColors();
  void AssignNewIndices();
  void RewriteFrames();

  TGIFImage& image_;
  std::vector<std::unique_ptr<THistogram>> histograms_;
  std::vector<THistogramEntry*> merged_;
  bool transparency_used_ = false;
  std::vector<imaging::Rgb> final_table_;
  int transparent_index_ = -1;
};

}  // namespace gleam::gif

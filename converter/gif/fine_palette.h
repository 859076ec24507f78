#pragma once

// The global palette of the "Fine" quality: the colours of a sequence counted picture by
// picture in fixed memory, then either kept exactly (at most 256 of them) or reduced to a
// palette chosen in Oklab (a median cut refined by weighted k-means).

#include <cstdint>
#include <vector>

#include "converter/gif/oklab.h"
#include "imaging/bitmap.h"

namespace gleam::gif {

// Colour counts of a sequence in bounded memory: every distinct colour with its count while
// there are at most kMaxDistinct of them, and always a histogram of 64 levels per channel
// (with the mean colour of each cell) for when there are more.
class ColourCensus {
 public:
  static constexpr std::size_t kMaxDistinct = std::size_t{1} << 17;

  ColourCensus();
  // Counts `pixels` BGR pixels.
  void Add(const std::uint8_t* bgr, std::size_t pixels);
  // Whether the sequence holds at most 256 colours, and those colours (0xRRGGBB, ascending).
  bool exact() const { return !overflowed_ && distinct_ <= 256; }
  std::vector<std::uint32_t> exact_colours() const;

  struct Cell {
    imaging::Rgb mean;
    std::uint64_t count = 0;
  };
  // The distinct colours with their counts, or while there were too many, the occupied
  // cells of the histogram; in a fixed order either way.
  std::vector<Cell> Cells() const;

 private:
  void Count(std::uint32_t colour, std::uint64_t count);

  struct Sums {
    std::uint64_t count = 0;
    std::uint64_t r = 0;
    std::uint64_t g = 0;
    std::uint64_t b = 0;
  };
  std::vector<Sums> cells_;
  // Open addressing over 0xRRGGBB keys (kEmptyKey: free slot), twice kMaxDistinct slots.
  std::vector<std::uint32_t> keys_;
  std::vector<std::uint64_t> counts_;
  std::size_t distinct_ = 0;
  bool overflowed_ = false;
};

// A palette of at most `max_colours` colours for the census. An exact census gives its
// colours in ascending 0xRRGGBB order.
imaging::Palette ChooseFinePalette(const ColourCensus& census, int max_colours);

// Nearest palette entries in Oklab. Entries are searched outward from the colour's
// lightness, which skips most of the palette.
class PaletteMatcher {
 public:
  explicit PaletteMatcher(const imaging::Palette& palette);
  explicit PaletteMatcher(std::vector<Oklab> colours);

  struct Match {
    int nearest = 0;
    int second = 0;              // the runner-up (== nearest for a palette of one colour)
    float nearest_distance = 0;  // squared
  };
  Match Find(const Oklab& colour) const;
  int Nearest(const Oklab& colour) const { return Find(colour).nearest; }
  const Oklab& colour(int index) const { return labs_[static_cast<std::size_t>(index)]; }
  int size() const { return static_cast<int>(labs_.size()); }

 private:
  std::vector<Oklab> labs_;        // by palette index
  std::vector<Oklab> sorted_;      // by lightness
  std::vector<int> sorted_index_;  // palette index of sorted_[i]
};

}  // namespace gleam::gif

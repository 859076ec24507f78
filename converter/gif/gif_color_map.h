#pragma once

#include <array>
#include <cstdint>

#include "imaging/bitmap.h"

namespace gleam::gif {

class TGIFImage;

// A GIF colour table: up to 256 red, green, blue entries.
class TGIFColorMap {
 public:
  static constexpr int kMaxColors = 256;

  // `image` receives the warnings of this table; it may be null for a table on its own.
  explicit TGIFColorMap(TGIFImage* image = nullptr) : image_(image) {}
  virtual ~TGIFColorMap() = default;
  TGIFColorMap(const TGIFColorMap&) = delete;
  TGIFColorMap& operator=(const TGIFColorMap&) = delete;

  int Count() const { return count_; }
  bool Empty() const { return count_ == 0; }

  // Reserved room: a request above 16 is rounded up to a multiple of 32, a smaller one
  // gives 16; never more than 256.
  int Capacity() const { return capacity_; }
  void SetCapacity(int requested);

  // Set when the table is ordered by decreasing use; any change to the entries clears it.
  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted) { sorted_ = sorted; }

  // 0 for an empty table, else the smallest b >= 1 with 2^b >= Count().
  int BitsPerPixel() const { return BitsPerPixelFor(count_); }
  static int BitsPerPixelFor(int count);

  // Appends a colour and returns its index; a full table fails with "Color table overflow".
  int AppendColor(imaging::Rgb color);
  // The index FindColor gives, or else the index of a newly appended entry.
  int AppendUniqueColor(imaging::Rgb color);
  // Exact match: on a Sorted table the lowest matching index, otherwise the highest; -1 when
  // the colour is absent.
  int FindColor(imaging::Rgb color) const;

  // The entry at `index`. Outside the table the warning "Invalid color index" is reported
  // and entry 0 is read; an empty table fails with "Color table is empty".
  imaging::Rgb Colors(int index) const;
  // The entry at `index` without checks; index must be below Count().
  const imaging::Rgb& operator[](int index) const { return entries_[index]; }
  // The entries as a palette (Count() entries).
  imaging::Palette ToPalette() const;

  // Removes one entry ("Invalid color index" warning when outside the table).
  void Delete(int index);
  // Removes every entry and clears Sorted.
  void Clear();
  // Replaces the entries by the first 256 of `palette` (a system palette's import); clears Sorted.
  void Assign(const imaging::Palette& palette);
  // Replaces the entries by a device-independent bitmap's colour table: `count` quadruples
  // of blue, green, red, reserved (at most 256 are read); clears Sorted.
  void ImportDIBColors(const std::uint8_t* quads, int count);
  // Keeps the first `count` entries (count <= Count()); clears Sorted.
  void Truncate(int count);

  // A colour as a 32-bit value: red in the low byte, then green, then blue.
  static std::uint32_t ColorValue(imaging::Rgb color) {
    return color.r | (static_cast<std::uint32_t>(color.g) << 8) | (static_cast<std::uint32_t>(color.b) << 16);
  }

  // Orders the entries by decreasing use over the frames that use this table and drops
  // unused ones; false for a table of 0 or 1 entries (animation optimizer).
  bool SortByUse();

  TGIFImage* Image() const { return image_; }

 protected:
  void Warning(const char* message) const;
  void Changed();

 private:
  TGIFImage* image_;
  std::array<imaging::Rgb, kMaxColors> entries_{};
  int count_ = 0;
  int capacity_ = 0;
  bool sorted_ = false;
};

// The table of the Logical Screen, held by the document's header.
class TGIFGlobalColorMap final : public TGIFColorMap {
 public:
  using TGIFColorMap::TGIFColorMap;
};

// The table of one frame; empty when the frame uses the global table.
class TGIFLocalColorMap final : public TGIFColorMap {
 public:
  using TGIFColorMap::TGIFColorMap;
};

}  // namespace gleam::gif

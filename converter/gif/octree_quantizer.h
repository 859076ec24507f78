#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "imaging/bitmap.h"

namespace gleam::gif {

struct TOctreeNode {
  bool leaf = false;
  // Wider than the classic 32 bits so that very large pictures cannot overflow the sums.
  std::uint64_t pixel_count = 0;
  std::uint64_t red_sum = 0;
  std::uint64_t green_sum = 0;
  std::uint64_t blue_sum = 0;
  TOctreeNode* next_reducible = nullptr;
  std::array<std::unique_ptr<TOctreeNode>, 8> children;
};

// Octree colour quantizer, reduced while it is built: after each pixel the tree holds at
// most `max_colors` leaves, reducing the front node of the deepest non-empty reducible list.
class TColorQuantizer {
 public:
  static constexpr int kMaxColorBits = 8;

  TColorQuantizer(int max_colors, int color_bits);
  ~TColorQuantizer();
  TColorQuantizer(const TColorQuantizer&) = delete;
  TColorQuantizer& operator=(const TColorQuantizer&) = delete;

  // Adds every pixel of a 24-bit bitmap, rows top to bottom, each row left to right.
  void ProcessImage(const imaging::Bitmap& bgr24);
  void AddColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

  int LeafCount() const { return leaf_count_; }
  // The leaf colours in depth-first order (children 0..7), padded with black to `size`
  // entries (leaves beyond `size` are not written).
  imaging::Palette ColorTable(int size) const;

 private:
  void ReduceTree();

  int max_colors_;
  int color_bits_;
  int leaf_count_ = 0;
  std::unique_ptr<TOctreeNode> root_;
  std::array<TOctreeNode*, kMaxColorBits> reducible_{};
};

// The palette of `palOctree`: the octree of `max_colors` leaves over the picture, as a
// table of exactly `max_colors` entries, leaf colours first.
imaging::Palette OctreePalette(const imaging::Bitmap& bgr24, int max_colors);

}  // namespace gleam::gif

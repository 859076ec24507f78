/*
 * Quantizes a picture with an octree: ProcessImage hands each pixel to AddColor, which descends
 * one level per colour bit and calls ReduceTree until the leaf count is back within the limit,
 * folding the deepest reducible node into a leaf. ColorTable then turns each leaf's sums into its
 * average colour, and OctreePalette runs these steps at the full eight-bit depth.
 */
#include "converter/gif/octree_quantizer.h"

#include <algorithm>

namespace gleam::gif {
namespace {

void AppendLeaves(const TOctreeNode& node, imaging::Palette& table, std::size_t size) {
  if (node.leaf) {
    if (table.size() >= size) return;
    imaging::Rgb colour;
    if (node.pixel_count > 0) {
      // Integer averages truncate: two pixels with red 100 and 201 give 301 / 2 = 150.
      colour = {static_cast<std::uint8_t>(node.red_sum / node.pixel_count),
                static_cast<std::uint8_t>(node.green_sum / node.pixel_count),
                static_cast<std::uint8_t>(node.blue_sum / node.pixel_count)};
    }
    table.push_back(colour);
    return;
  }
  for (const auto& child : node.children) {
    if (child) AppendLeaves(*child, table, size);
  }
}

}  // namespace

TColorQuantizer::TColorQuantizer(int max_colors, int color_bits)
    : max_colors_(std::max(max_colors, 1)), color_bits_(std::clamp(color_bits, 1, kMaxColorBits)) {}

TColorQuantizer::~TColorQuantizer() = default;

void TColorQuantizer::AddColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  std::unique_ptr<TOctreeNode>* slot = &root_;
  for (int level = 0;; ++level) {
    if (!*slot) {
      *slot = std::make_unique<TOctreeNode>();
      TOctreeNode& created = **slot;
      if (level == color_bits_) {
        created.leaf = true;
        ++leaf_count_;
      } else {
        created.next_reducible = reducible_[level];
        reducible_[level] = &created;
      }
    }
    TOctreeNode& node = **slot;
    if (node.leaf) {
      ++node.pixel_count;
      node.red_sum += red;
      node.green_sum += green;
      node.blue_sum += blue;
      break;
    }
    const int mask = 128 >> level;
    const int shift = 7 - level;
    // The child index is this level's bit of red, green and blue as a 3-bit number. At level 0
    // (mask 128), red 200, green 100 and blue 130 give 4 + 0 + 1 = 5.
    const int child = ((red & mask) >> shift) * 4 + ((green & mask) >> shift) * 2 + ((blue & mask) >> shift);
    slot = &node.children[child];
  }
  while (leaf_count_ > max_colors_) ReduceTree();
}

void TColorQuantizer::ReduceTree() {
  int level = color_bits_ - 1;
  while (level > 0 && reducible_[level] == nullptr) --level;
  TOctreeNode* node = reducible_[level];
  if (node == nullptr) return;  // only leaves left
  reducible_[level] = node->next_reducible;
  node->next_reducible = nullptr;
  int children = 0;
  for (auto& child : node->children) {
    if (!child) continue;
    node->pixel_count += child->pixel_count;
    node->red_sum += child->red_sum;
    node->green_sum += child->green_sum;
    node->blue_sum += child->blue_sum;
    child.reset();
    ++children;
  }
  node->leaf = true;
  // Every deeper reducible list is empty, so the children folded here are leaves. Folding three of
  // them into this node lowers the count by 2.
  leaf_count_ -= children - 1;
}

void TColorQuantizer::ProcessImage(const imaging::Bitmap& bgr24) {
  for (int y = 0; y < bgr24.height(); ++y) {
    const std::uint8_t* pixel = bgr24.row(y);
    for (int x = 0; x < bgr24.width(); ++x, pixel += 3) AddColor(pixel[2], pixel[1], pixel[0]);
  }
}

imaging::Palette TColorQuantizer::ColorTable(int size) const {
  imaging::Palette table;
  table.reserve(static_cast<std::size_t>(size));
  if (root_) AppendLeaves(*root_, table, static_cast<std::size_t>(size));
  table.resize(static_cast<std::size_t>(size));  // entries after the last leaf are black
  return table;
}

imaging::Palette OctreePalette(const imaging::Bitmap& bgr24, int max_colors) {
  TColorQuantizer quantizer(max_colors, TColorQuantizer::kMaxColorBits);
  quantizer.ProcessImage(bgr24);
  return quantizer.ColorTable(max_colors);
}

}  // namespace gleam::gif

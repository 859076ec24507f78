/*
 * Tests the octree quantizer on its own and through ReduceToPalette. The quantizer takes colours
 * through ProcessImage or AddColor and keeps its leaf count within the limit while colours arrive.
 * ColorTable then lists the leaves depth first and pads the table with black to the requested
 * size. The tests check the leaf counts, the table order, merging into a truncated mean, the 1-bit
 * table size, and that up to 256 distinct colours survive exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "converter/gif/octree_quantizer.h"
#include "converter/gif/reduce_to_palette.h"
#include "tests/gif/reduce_test_pictures.h"

namespace gleam::gif {
namespace {

// Builds a one-row picture, so each colour's position and count are under the test's control.
imaging::Bitmap Strip(const std::vector<imaging::Rgb>& colours) {
  imaging::Bitmap picture(static_cast<int>(colours.size()), 1);
  for (int x = 0; x < picture.width(); ++x) picture.set_pixel(x, 0, colours[x]);
  return picture;
}

TEST(ReduceOctree, PaletteIsWalkedDepthFirstAndPaddedWithBlack) {
  TColorQuantizer quantizer(256, 8);
  // The repeated white adds no new leaf, which is why the leaf count is 3 for four pixels.
  quantizer.ProcessImage(Strip({{255, 255, 255}, {255, 0, 0}, {10, 20, 30}, {255, 255, 255}}));
  EXPECT_EQ(quantizer.LeafCount(), 3);
  const imaging::Palette table = quantizer.ColorTable(8);
  // (10, 20, 30) has every top bit clear, so its branch is visited before red's and red's before
  // white's. The five unused entries of the 8-entry table are black.
  EXPECT_EQ(table, (imaging::Palette{{10, 20, 30}, {255, 0, 0}, {255, 255, 255}, {}, {}, {}, {}, {}}));
}

TEST(ReduceOctree, ReducesFrontNodeOfDeepestListUntilWithinLimit) {
  // (0,0,0) and (0,0,2) part at level 6. With room for two leaves, the 1-child nodes of
  // level 7 and then (255,255,255)'s level-6 node are reduced without effect before their
  // shared level-6 node merges them into one leaf with the truncated mean.
  TColorQuantizer quantizer(2, 8);
  quantizer.ProcessImage(Strip({{0, 0, 0}, {0, 0, 2}, {255, 255, 255}}));
  EXPECT_EQ(quantizer.LeafCount(), 2);
  EXPECT_EQ(quantizer.ColorTable(2), (imaging::Palette{{0, 0, 1}, {255, 255, 255}}));
}

TEST(ReduceOctree, OneBitGivesTwoEntries) {
  imaging::Bitmap picture(8, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The 64 colours differ in red and green, so one bit must merge them into at most two
      // entries.
      picture.set_pixel(x, y, {static_cast<std::uint8_t>(x * 32), static_cast<std::uint8_t>(y * 32), 77});
    }
  }
  const imaging::Bitmap reduced = ReduceToPalette(picture, palOctree, dfNone, 1);
  ASSERT_EQ(reduced.format(), imaging::PixelFormat::Indexed8);
  EXPECT_EQ(reduced.palette().size(), 2u);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_LT(reduced.index(x, y), 2);
  }
}

TEST(ReduceOctree, AtMost256ColoursAreKeptExactly) {
  // 200 colours, each in a 5-5-5 cell of its own, so the lookup finds every one exactly.
  imaging::Bitmap picture(20, 10);
  std::set<std::tuple<int, int, int>> distinct;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) {
      // Red steps by 12 and green by 24, both more than 8, so each of the 200 colours lands in its
      // own 5-5-5 cell and the nearest-colour lookup cannot mix them up.
      const imaging::Rgb colour{static_cast<std::uint8_t>(x * 12), static_cast<std::uint8_t>(y * 24),
                                static_cast<std::uint8_t>(255 - x * 8)};
      picture.set_pixel(x, y, colour);
      distinct.insert({colour.r, colour.g, colour.b});
    }
  }
  TColorQuantizer quantizer(256, 8);
  quantizer.ProcessImage(picture);
  EXPECT_EQ(quantizer.LeafCount(), static_cast<int>(distinct.size()));

  const imaging::Bitmap reduced = ReduceToPalette(picture, palOctree, dfNone, 8);
  ASSERT_EQ(reduced.palette().size(), 256u);
  std::set<std::tuple<int, int, int>> leaves;
  // Only the first 200 entries hold leaves. Their order does not matter here, so they are compared
  // as sets.
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    leaves.insert({reduced.palette()[i].r, reduced.palette()[i].g, reduced.palette()[i].b});
  }
  EXPECT_EQ(leaves, distinct);
  for (std::size_t i = distinct.size(); i < 256; ++i) EXPECT_EQ(reduced.palette()[i], imaging::Rgb{});
  // Expanding the indices back through the table must reproduce the picture exactly, pixel for
  // pixel.
  EXPECT_EQ(imaging::ToBgr24(reduced), picture);
}

TEST(ReduceOctree, ManyColoursStayWithinLimitWhileBuilt) {
  TColorQuantizer quantizer(16, 8);
  for (int i = 0; i < 4096; ++i) {
    quantizer.AddColor(static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 13),
                       static_cast<std::uint8_t>(i / 16));
    // The limit of 16 holds after every single insert, not only at the end, so the quantizer must
    // reduce while it is being built.
    ASSERT_LE(quantizer.LeafCount(), 16);
  }
  EXPECT_EQ(quantizer.ColorTable(16).size(), 16u);
}

}  // namespace
}  // namespace gleam::gif

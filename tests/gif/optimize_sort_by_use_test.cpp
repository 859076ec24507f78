/*
 * Tests of TGIFColorMap::SortByUse, which counts how often each entry is used by the frames that
 * use the table. It puts the most used entries first, rewrites the pixel indices and transparent
 * indices of those frames, sets the Sorted flag and returns whether it did so. Unused entries are
 * dropped when the table is reordered, but are kept when the table is already in order. The last
 * test traces MiddlePivotSort, whose order of equal keys is fixed by the procedure itself.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "converter/gif/middle_pivot_sort.h"
#include "tests/gif/optimize_test_documents.h"

namespace gleam::gif {
namespace {

using testing::AppendFrame;
using testing::FrameDef;

constexpr imaging::Rgb kA{10, 0, 0}, kB{20, 0, 0}, kC{30, 0, 0};

// A frame with `a`, `b` and `c` pixels of indices 0, 1 and 2, interleaved.
std::vector<std::uint8_t> Pixels(int a, int b, int c) {
  // For Pixels(5, 0, 9) each round emits 2 then 0 while counters last, giving 14 pixels: nine 2s
  // and five 0s.
  std::vector<std::uint8_t> pixels;
  for (int k = 0; k < std::max({a, b, c}); ++k) {
    if (k < c) pixels.push_back(2);
    if (k < a) pixels.push_back(0);
    if (k < b) pixels.push_back(1);
  }
  return pixels;
}

TEST(OptimizeSortByUse, MostUsedFirstAndUnusedDropped) {
  TGIFImage image;
  TGIFSubImage& frame = AppendFrame(image, {14, 1, Pixels(5, 0, 9), {kA, kB, kC}});
  // C has 9 uses, A 5 and B none, so the table becomes C, A and B is dropped.
  EXPECT_TRUE(frame.LocalColors().SortByUse());
  EXPECT_TRUE(frame.LocalColors().Sorted());
  EXPECT_EQ(frame.LocalColors().ToPalette(), (imaging::Palette{kC, kA}));
  std::vector<std::uint8_t> expected = Pixels(5, 0, 9);
  // C moves from index 2 to 0 and A from 0 to 1.
  for (auto& index : expected) index = index == 2 ? 0 : 1;
  EXPECT_EQ(frame.Indices(), expected);
}

TEST(OptimizeSortByUse, TableAlreadyInOrderKeepsItsUnusedEntry) {
  TGIFImage image;
  TGIFSubImage& frame = AppendFrame(image, {14, 1, Pixels(9, 5, 0), {kA, kB, kC}});
  // A 9, B 5, C 0 is already in descending order, so the table is kept whole with unused C.
  EXPECT_TRUE(frame.LocalColors().SortByUse());
  EXPECT_TRUE(frame.LocalColors().Sorted());
  EXPECT_EQ(frame.LocalColors().ToPalette(), (imaging::Palette{kA, kB, kC}));
  EXPECT_EQ(frame.Indices(), Pixels(9, 5, 0));
}

TEST(OptimizeSortByUse, GlobalTableCountsEveryFrameUsingItAndMovesTransparentIndex) {
  TGIFImage image;
  image.GlobalColors().Assign({kA, kB, kC});
  TGIFSubImage& first = AppendFrame(image, {3, 1, {0, 1, 1}, {}, 5});
  TGIFSubImage& second = AppendFrame(image, {3, 1, {2, 1, 2}, {}, 5});
  testing::MakeTransparent(second, 2);
  AppendFrame(image, {3, 1, {0, 0, 0}, {kA, kB}});  // its own table: not counted
  // Counts: A 1, B 3, C 2 -> B, C, A.
  EXPECT_TRUE(image.GlobalColors().SortByUse());
  EXPECT_EQ(image.GlobalColors().ToPalette(), (imaging::Palette{kB, kC, kA}));
  EXPECT_EQ(first.Indices(), (std::vector<std::uint8_t>{2, 0, 0}));
  EXPECT_EQ(second.Indices(), (std::vector<std::uint8_t>{1, 0, 1}));
  // The transparent index follows colour C from entry 2 to entry 1.
  EXPECT_EQ(second.ControlExtension()->TransparentIndex(), 1);
  EXPECT_EQ(image.Frames()[2].Indices(), (std::vector<std::uint8_t>{0, 0, 0}));
}

TEST(OptimizeSortByUse, OneEntryIsLeftAlone) {
  TGIFImage image;
  TGIFSubImage& frame = AppendFrame(image, {2, 1, {0, 0}, {kA}});
  // A one-entry table is not sorted and the call returns false.
  EXPECT_FALSE(frame.LocalColors().SortByUse());
  EXPECT_FALSE(frame.LocalColors().Sorted());
}

TEST(OptimizeSortByUse, MiddlePivotSortOrdersEqualKeysByItsOwnProcedure) {
  // Pairs (key, tag); the order of equal keys is what the procedure gives, traced by hand.
  std::vector<std::pair<int, char>> items{{1, 'a'}, {2, 'b'}, {1, 'c'}, {2, 'd'}, {1, 'e'}};
  // The key is the pair's first value; larger keys come first in the result.
  MiddlePivotSort(items, [](const auto& item) { return item.first; });
  EXPECT_EQ(items, (std::vector<std::pair<int, char>>{{2, 'd'}, {2, 'b'}, {1, 'e'}, {1, 'a'}, {1, 'c'}}));
}

}  // namespace
}  // namespace gleam::gif

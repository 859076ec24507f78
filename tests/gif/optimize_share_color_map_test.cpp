/*
 * Tests of TGIFImage::ShareColorMap, which replaces the local tables and the global table with one
 * global table. Each colour is counted over the pixels of every frame, with equal colours from
 * different tables merged and transparent pixels skipped. Colours are ordered by count, and
 * indices, transparent indices and the Sorted flag are rewritten. Frames with transparency get
 * black after the colours. Colours beyond 255 go to the entry with the closest component sum.
 * Indices outside a table are warned about and treated as entry 0.
 */
#include <gtest/gtest.h>

#include "tests/gif/optimize_test_documents.h"

namespace gleam::gif {
namespace {

using testing::AppendFrame;
using testing::FrameDef;

constexpr imaging::Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};

TEST(OptimizeShareColorMap, ColourOfTwoTablesIsKeptOnceWithSummedCount) {
  TGIFImage image;
  // Red: 2 + 2 pixels; green 3; blue 1.
  TGIFSubImage& first = AppendFrame(image, {3, 2, {0, 0, 1, 1, 1, 0}, {kRed, kGreen}, 10});
  // The first table is marked sorted beforehand, so the test can check that the flag is cleared
  // when the table is emptied.
  first.LocalColors().SetSorted(true);
  TGIFSubImage& second = AppendFrame(image, {3, 1, {1, 0, 1}, {kBlue, kRed}, 10});
  image.ShareColorMap();

  EXPECT_EQ(image.GlobalColors().ToPalette(), (imaging::Palette{kRed, kGreen, kBlue}));
  // The shared table is flagged as sorted by use.
  EXPECT_TRUE(image.GlobalColors().Sorted());
  EXPECT_TRUE(first.LocalColors().Empty());
  EXPECT_FALSE(first.LocalColors().Sorted());  // emptying a table clears its flag
  EXPECT_TRUE(second.LocalColors().Empty());
  EXPECT_EQ(first.Indices(), (std::vector<std::uint8_t>{0, 0, 1, 1, 1, 0}));
  // In the second frame, blue maps to entry 2 and red to entry 0 of the shared table.
  EXPECT_EQ(second.Indices(), (std::vector<std::uint8_t>{0, 2, 0}));
}

TEST(OptimizeShareColorMap, TransparentFramesGetBlackAfterTheColours) {
  TGIFImage image;
  AppendFrame(image, {2, 1, {0, 1}, {kRed, kGreen}, 10});
  TGIFSubImage& second = AppendFrame(image, {3, 1, {2, 1, 2}, {kRed, kGreen, kBlack}, 10});
  testing::MakeTransparent(second, 2);
  TGIFSubImage& third = AppendFrame(image, {2, 1, {0, 0}, {kBlue, kGreen, kRed}, 10});
  testing::MakeTransparent(third, 1);  // no pixel is transparent: the flag goes
  image.ShareColorMap();

  // Counts: red 1, green 2, blue 2 -> the middle-pivot order of the merged list.
  const imaging::Palette table = image.GlobalColors().ToPalette();
  ASSERT_EQ(table.size(), 4u);
  // Transparent pixels are not counted, so black comes after the three counted colours.
  EXPECT_EQ(table.back(), kBlack);
  // The second frame's transparent index moves to the black entry, 3.
  EXPECT_EQ(second.ControlExtension()->TransparentIndex(), 3);
  EXPECT_EQ(second.Indices()[0], 3);
  EXPECT_EQ(second.Indices()[2], 3);
  EXPECT_EQ(table[second.Indices()[1]], kGreen);
  EXPECT_FALSE(third.HasTransparency());
  // Along with the flag, the third frame's transparent index is reset to 0.
  EXPECT_EQ(third.ControlExtension()->TransparentIndex(), 0);
  EXPECT_EQ(table[third.Indices()[0]], kBlue);
  EXPECT_EQ(table[image.Frames()[0].Indices()[0]], kRed);
}

TEST(OptimizeShareColorMap, LeastUsedColoursBeyond255GoToTheClosestComponentSum) {
  // Frame 0: 200 colours (0, 0, 1..200), each used 3 times. Frame 1: 100 other colours
  // (0, 1..100, 255), each used once, and transparent pixels.
  TGIFImage image;
  imaging::Palette first_colours;
  std::vector<std::uint8_t> first_pixels;
  for (int i = 0; i < 200; ++i) {
    first_colours.push_back({0, 0, static_cast<std::uint8_t>(i + 1)});
    for (int k = 0; k < 3; ++k) first_pixels.push_back(static_cast<std::uint8_t>(i));
  }
  imaging::Palette second_colours;
  std::vector<std::uint8_t> second_pixels;
  for (int i = 0; i < 100; ++i) {
    second_colours.push_back({0, static_cast<std::uint8_t>(i + 1), 255});
    second_pixels.push_back(static_cast<std::uint8_t>(i));
  }
  second_colours.push_back(kBlack);
  second_pixels.push_back(100);
  // 200 colours times 3 uses each gives 600 pixels in one row.
  AppendFrame(image, {600, 1, first_pixels, first_colours, 10});
  // 100 single-use colours plus one transparent pixel of index 100 gives 101.
  TGIFSubImage& second = AppendFrame(image, {101, 1, second_pixels, second_colours, 10});
  testing::MakeTransparent(second, 100);
  image.ShareColorMap();

  const imaging::Palette table = image.GlobalColors().ToPalette();
  // 300 distinct colours don't fit, so 255 colours are kept and black fills the last entry.
  ASSERT_EQ(table.size(), 256u);
  EXPECT_EQ(table[255], kBlack);
  EXPECT_EQ(second.ControlExtension()->TransparentIndex(), 255);
  // The 200 colours used 3 times come first, then 55 of the single-use ones.
  for (int i = 0; i < 200; ++i) EXPECT_EQ(table[i].g, 0) << i;
  for (int i = 200; i < 255; ++i) EXPECT_EQ(table[i].b, 255) << i;
  // Every pixel of the second frame names a colour whose component sum is the nearest one
  // the table holds for its original colour.
  for (int i = 0; i < 100; ++i) {
    const imaging::Rgb got = table[second.Indices()[i]];
    // Original colour (0, i + 1, 255) has component sum i + 1 + 255.
    const int wanted_sum = i + 1 + 255;
    // 765 is 3 x 255, no smaller than any possible sum difference.
    int best = 765;
    // Only the 255 colour entries are searched; entry 255 is the black transparent entry.
    for (int k = 0; k < 255; ++k)
      best = std::min(best, std::abs(table[k].r + table[k].g + table[k].b - wanted_sum));
    EXPECT_EQ(std::abs(got.r + got.g + got.b - wanted_sum), best) << i;
  }
  EXPECT_EQ(second.Indices()[100], 255);
}

TEST(OptimizeShareColorMap, NothingCountedLeavesTheFramesAlone) {
  TGIFImage empty;
  EXPECT_NO_THROW(empty.ShareColorMap());
  EXPECT_TRUE(empty.GlobalColors().Empty());

  TGIFImage image;
  TGIFSubImage& frame = AppendFrame(image, {2, 1, {1, 1}, {kRed, kGreen}, 10});
  // Both pixels are transparent, so no colour is counted and the frame keeps its table and
  // indices.
  testing::MakeTransparent(frame, 1);
  image.ShareColorMap();
  EXPECT_TRUE(image.GlobalColors().Empty());
  EXPECT_EQ(frame.LocalColors().ToPalette(), (imaging::Palette{kRed, kGreen}));
  EXPECT_EQ(frame.Indices(), (std::vector<std::uint8_t>{1, 1}));
  EXPECT_TRUE(frame.HasTransparency());
}

TEST(OptimizeShareColorMap, IndexOutsideTheTableBecomesEntryZeroWithAWarning) {
  TGIFImage image;
  std::vector<std::string> warnings;
  image.WarningHandler = [&](const TGIFImage&, int, const std::string& message) {
    warnings.push_back(message);
  };
  // Index 7 is outside the two-entry table; the warning is expected exactly once.
  TGIFSubImage& frame = AppendFrame(image, {3, 1, {0, 7, 1}, {kRed, kGreen}, 10});
  image.ShareColorMap();
  EXPECT_EQ(warnings, (std::vector<std::string>{"Color not in color table"}));
  EXPECT_EQ(image.GlobalColors().ToPalette(), (imaging::Palette{kRed, kGreen}));
  // The out-of-range pixel becomes red, entry 0, giving red two uses against green's one.
  EXPECT_EQ(frame.Indices(), (std::vector<std::uint8_t>{0, 0, 1}));
}

TEST(OptimizeShareColorMap, GlobalTableFramesAreCountedTogether) {
  TGIFImage image;
  image.GlobalColors().Assign({kRed, kGreen, kBlue});
  TGIFSubImage& first = AppendFrame(image, {2, 1, {2, 2}, {}, 10});
  TGIFSubImage& second = AppendFrame(image, {2, 1, {2, 0}, {}, 10});
  image.ShareColorMap();
  // Blue is used three times and red once; unused green is dropped.
  EXPECT_EQ(image.GlobalColors().ToPalette(), (imaging::Palette{kBlue, kRed}));
  EXPECT_EQ(first.Indices(), (std::vector<std::uint8_t>{0, 0}));
  EXPECT_EQ(second.Indices(), (std::vector<std::uint8_t>{0, 1}));
}

}  // namespace
}  // namespace gleam::gif

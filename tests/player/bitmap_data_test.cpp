// The pixel library under BitmapData: storage as Flash keeps it and each operation against
// hand-computed pixels.
#include "player/bitmap_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gleam::player {
namespace {

// The colours of a bitmap as getPixel32 reads them, row by row.
std::vector<std::uint32_t> Colors(const BitmapData& b) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) out.push_back(b.GetPixel32(x, y));
  return out;
}

TEST(BitmapDataTest, ColoursComeBackRoundedThroughPremultipliedStorage) {
  const struct {
    std::uint32_t written, read;
  } cases[] = {
      {0xAABBCCDD, 0xAABBCCDC},  // 221 * 170 / 255 = 147.3 -> 147; 147 * 255 / 170 = 220.5 -> 220 (half down)
      {0x12345678, 0x12395571},  // few alpha levels: channels move by several levels
      {0x80AABBCC, 0x80A9BBCB}, {0x98765432, 0x98755432},
      {0xFF123456, 0xFF123456},  // opaque colours are stored as they are
      {0x00FFFFFF, 0x00000000},  // no alpha, no colour
  };
  for (const auto& c : cases) {
    // Each case writes into a fresh 1 x 1 transparent bitmap and reads it straight back.
    BitmapData b(1, 1, true, c.written);
    EXPECT_EQ(b.GetPixel32(0, 0), c.read) << std::hex << c.written;
  }
}

TEST(BitmapDataTest, SizeLimitsFollowTheMovieVersion) {
  const struct {
    int width, height, version;
    bool allowed;
  } cases[] = {
      {2880, 2880, 9, true},  {2881, 1, 9, false},  {1, 2881, 9, false},
      {8191, 2048, 10, true}, {8192, 1, 10, false}, {8191, 8191, 10, false},  // more than 16,777,215 pixels
      {0, 5, 10, false},      {5, -1, 10, false},
  };
  // Version 9 allows 2880 a side; version 10 allows 8191 a side and at most 16,777,215 pixels,
  // which 8191 x 2048 = 16,775,168 meets and 8191 x 8191 does not; zero or negative sides never
  // pass.
  for (const auto& c : cases)
    EXPECT_EQ(BitmapSizeAllowed(c.width, c.height, c.version), c.allowed)
        << c.width << "x" << c.height << " SWF " << c.version;
}

TEST(BitmapDataTest, OpaqueBitmapsIgnoreAlphaAndSetPixelKeepsIt) {
  BitmapData opaque(2, 1, false, 0x12345678);
  // An opaque bitmap replaces the 0x12 alpha with 0xFF and keeps the colour.
  EXPECT_EQ(opaque.GetPixel32(0, 0), 0xFF345678u);
  opaque.SetPixel32(1, 0, 0x00FFFFFF);
  // Alpha 0 written into an opaque bitmap still reads back as 0xFF.
  EXPECT_EQ(opaque.GetPixel32(1, 0), 0xFFFFFFFFu);

  BitmapData transparent(1, 1, true, 0x80FFFFFF);
  transparent.SetPixel(0, 0, 0xBBBBBB);
  // SetPixel changes only the colour, so alpha 0x80 survives, and 0xBB comes back exactly through
  // premultiplied storage.
  EXPECT_EQ(transparent.GetPixel32(0, 0), 0x80BBBBBBu);
  EXPECT_EQ(transparent.GetPixel32(5, 0), 0u);  // outside
  transparent.SetPixel32(-1, 0, 0xFFFFFFFF);    // ignored
}

// 3 x 3 bitmaps filled with A, and what each operation leaves.
constexpr std::uint32_t A = 0xFF000000, B = 0xFFFFFFFF, R = 0xFFFF0000;

// An operation applied to a fresh 3 x 3 bitmap filled with A, and the nine colours, row by row, it
// must leave.
struct OperationCase {
  const char* name;
  std::function<void(BitmapData&)> operation;
  std::vector<std::uint32_t> expected;
};

TEST(BitmapDataTest, OperationsOnAnOpaqueBitmap) {
  // A, B, A in every row; the cases only copy from it.
  BitmapData pattern(3, 3, false, A);  // a white column in the middle
  for (int y = 0; y < 3; ++y) pattern.SetPixel32(1, y, B);
  const OperationCase cases[] = {
      {"fillRect clipped to the bitmap",
       [](BitmapData& b) {
         // Columns 2..11 and rows -5..1 clip to column 2, rows 0 and 1.
         b.FillRect({2, -5, 10, 7}, R);
       },
       {A, A, R, A, A, R, A, A, A}},
      {"copyPixels clipped at both ends",
       [&](BitmapData& b) {
         // Placed one column left and one row down, the white column lands in column 0 of rows 1
         // and 2, and the last source row falls off the bottom.
         b.CopyPixels(pattern, {0, 0, 3, 3}, -1, 1, nullptr, 0, 0, false);
       },
       {A, A, A, B, A, A, B, A, A}},
      {"floodFill stops at other colours",
       [&](BitmapData& b) {
         b.CopyPixels(pattern, b.bounds(), 0, 0, nullptr, 0, 0, false);
         // From (0, 2) the fill spreads up column 0 only; the white column walls off column 2.
         b.FloodFill(0, 2, R);
       },
       {R, B, A, R, B, A, R, B, A}},
      {"scroll keeps the uncovered pixels",
       [&](BitmapData& b) {
         b.CopyPixels(pattern, b.bounds(), 0, 0, nullptr, 0, 0, false);
         // Row 0 and column 0 are not covered by the moved pixels and keep the pattern's values.
         b.Scroll(1, 1);
       },
       {A, B, A, A, A, B, A, A, B}},
      {"copyChannel of red into blue",
       [&](BitmapData& b) {
         // The red source's 255 lands in the blue channel of the centre pixel only.
         b.CopyChannel(BitmapData(1, 1, false, R), {0, 0, 1, 1}, 1, 1, kChannelRed, kChannelBlue);
       },
       {A, A, A, A, 0xFF0000FF, A, A, A, A}},
      {"copyChannel of an unknown channel writes 0",
       [&](BitmapData& b) {
         b.FillRect(b.bounds(), B);
         // Source channel 3 gives 0, so the white corner pixel loses its green.
         b.CopyChannel(pattern, {0, 0, 1, 1}, 0, 0, 3, kChannelGreen);
       },
       {0xFFFF00FF, B, B, B, B, B, B, B, B}},
      {"merge halves",
       [&](BitmapData& b) {
         // Half of the white source over black: 255 at half strength reads 0x7F.
         b.Merge(BitmapData(3, 3, false, B), {0, 0, 1, 1}, 0, 0, 128, 128, 128, 128);
       },
       {0xFF7F7F7F, A, A, A, A, A, A, A, A}},
      {"colorTransform inverts red",
       [](BitmapData& b) {
         // Red starts at 0 and comes out 255; the other channels are unchanged.
         b.ApplyColorTransform({0, 0, 1, 1}, ColorTransform{-1, 1, 1, 1, 255, 0, 0, 0});
       },
       {0xFFFF0000, A, A, A, A, A, A, A, A}},
  };
  for (const OperationCase& c : cases) {
    // Each case gets its own bitmap, so no case sees another's changes.
    BitmapData b(3, 3, false, A);
    c.operation(b);
    EXPECT_EQ(Colors(b), c.expected) << c.name;
  }
}

TEST(BitmapDataTest, MergedCopiesBlendOverThePixelsUnderneath) {
  BitmapData target(2, 1, true, 0x45112233);
  target.CopyPixels(BitmapData(1, 1, true, 0x22445566), {0, 0, 1, 1}, 0, 0, nullptr, 0, 0, true);
  EXPECT_EQ(target.GetPixel32(0, 0), 0x5D243147u);  // source over destination, premultiplied
  // Pixel 1 is not under the 1 x 1 source; it differs from 0x45112233 only through the
  // premultiplied round trip.
  EXPECT_EQ(target.GetPixel32(1, 0), 0x45122134u);
  // Into an opaque bitmap a transparent source lands as its premultiplied colour.
  BitmapData opaque(1, 1, false, 0);
  opaque.CopyPixels(BitmapData(1, 1, true, 0xF00E0E0E), {0, 0, 1, 1}, 0, 0, nullptr, 0, 0, false);
  // 0x0E at alpha 0xF0: 14 * 240 / 255 = 13.2, read as 0x0D with alpha forced to 0xFF.
  EXPECT_EQ(opaque.GetPixel32(0, 0), 0xFF0D0D0Du);
}

TEST(BitmapDataTest, ThresholdTestsStoredColoursAndCountsThePassingPixels) {
  BitmapData source(2, 1, true, 0x12345678);  // stored as 0x12040608
  source.SetPixel32(1, 0, 0xFFFFFFFF);
  const struct {
    ThresholdTest test;
    int passed;
  } cases[] = {{ThresholdTest::kLess, 1},
               {ThresholdTest::kGreater, 1},
               {ThresholdTest::kEqual, 0},
               {ThresholdTest::kNotEqual, 2},
               {ThresholdTest::kLessOrEqual, 1}};
  for (const auto& c : cases) {
    BitmapData dest(2, 1, false, 0xFF000000);
    // Masking with 0x00FF0000 compares 0x04 from pixel 0 and 0xFF from pixel 1 against 0x33, so
    // kLess and kGreater each pass one pixel and kNotEqual both.
    EXPECT_EQ(dest.Threshold(source, {0, 0, 2, 1}, 0, 0, c.test, 0x33333333, 0xFF00FF00, 0x00FF0000, false),
              c.passed)
        << static_cast<int>(c.test);
  }
  // Non-passing pixels come across as stored, alpha and all, even into an opaque bitmap.
  BitmapData dest(2, 1, false, 0xFF000000);
  dest.Threshold(source, {0, 0, 2, 1}, 0, 0, ThresholdTest::kGreater, 0x33333333, 0xFF00FF00, 0x00FF0000,
                 true);
  // Pixel 1 passes kGreater and takes 0xFF00FF00; pixel 0 fails and keeps the stored 0x12040608.
  EXPECT_EQ(Colors(dest), (std::vector<std::uint32_t>{0x12040608, 0xFF00FF00}));
}

TEST(BitmapDataTest, ColorBoundsCompareAndHitTests) {
  BitmapData b(4, 4, true, 0);
  b.FillRect({1, 2, 2, 1}, R);
  // The red run covers (1, 2) and (2, 2); with the last argument false the bounds are of pixels
  // not matching red, which span the whole bitmap.
  EXPECT_EQ(b.ColorBounds(0xFFFFFFFF, R, true), (PixelRect{1, 2, 2, 1}));
  EXPECT_EQ(b.ColorBounds(0xFFFFFFFF, R, false), (PixelRect{0, 0, 4, 4}));
  EXPECT_EQ(b.ColorBounds(0xFFFFFFFF, B, true), (PixelRect{}));
  EXPECT_EQ(b.ColorBounds(0, B, true), (PixelRect{0, 0, 4, 4}));  // a zero mask matches everything

  // A width mismatch reports -3 and a height mismatch -4; equal bitmaps give 0, otherwise a bitmap
  // of differences comes back.
  EXPECT_EQ(std::get<int>(b.Compare(BitmapData(3, 4, true, 0))), -3);
  EXPECT_EQ(std::get<int>(b.Compare(BitmapData(4, 3, true, 0))), -4);
  EXPECT_EQ(std::get<int>(b.Compare(b)), 0);
  const BitmapData difference = std::get<BitmapData>(b.Compare(BitmapData(4, 4, true, 0)));
  EXPECT_EQ(difference.GetPixel32(1, 2), 0xFFFF0000u);  // colours differ: the difference, opaque
  EXPECT_EQ(difference.GetPixel32(0, 0), 0u);

  // With the bitmap at (10, 10), point (11, 12) is red pixel (1, 2), opaque enough for 255; (10,
  // 10) is transparent pixel (0, 0).
  EXPECT_TRUE(b.HitTestPoint(10, 10, 255, 11, 12));
  EXPECT_FALSE(b.HitTestPoint(10, 10, 1, 10, 10));
  EXPECT_TRUE(b.HitTestPoint(10, 10, -1, 10, 10));  // a negative threshold passes transparent pixels
  // The first rectangle reaches row 2 and covers red (1, 2); the second stops at row 1.
  EXPECT_TRUE(b.HitTestRect(0, 0, 1, {0, 0, 2, 3}));
  EXPECT_FALSE(b.HitTestRect(0, 0, 1, {0, 0, 4, 2}));
  // The opaque 1 x 1 bitmap at (2, 2) overlaps red; at (0, 0) it overlaps a transparent pixel.
  EXPECT_TRUE(b.HitTestBitmap(0, 0, 1, BitmapData(1, 1, true, 0xFF000000), 2, 2, 1));
  EXPECT_FALSE(b.HitTestBitmap(0, 0, 1, BitmapData(1, 1, true, 0xFF000000), 0, 0, 1));
}

TEST(BitmapDataTest, NoiseDrawsParkMillerNumbersPerChosenChannel) {
  BitmapData b(3, 1, false, 0);
  // In colour mode pixel 0 takes three numbers for red, green and blue: 16807 mod 256 = 167 = 0xA7
  // is its red.
  b.Noise(1, 0, 255, kChannelRed | kChannelGreen | kChannelBlue, false);
  // 16807, 16807^2 and 16807^3 modulo 2^31 - 1, each taken modulo 256.
  EXPECT_EQ(b.GetPixel32(0, 0), 0xFFA7F1D9u);
  // In grey mode each pixel takes one number, written to all three colour channels.
  b.Noise(1, 0, 255, kChannelRed, true);
  EXPECT_EQ(Colors(b), (std::vector<std::uint32_t>{0xFFA7A7A7, 0xFFF1F1F1, 0xFFD9D9D9}));
  b.Noise(-1, 0, 255, kChannelRed, false);  // seeds below 1 count down from 1: -1 is 2
  BitmapData two(3, 1, false, 0);
  two.Noise(2, 0, 255, kChannelRed, false);
  EXPECT_EQ(Colors(b), Colors(two));
}

TEST(BitmapDataTest, PaletteMapAddsThePicksAndDissolveVisitsEveryPixelOnce) {
  BitmapData b(2, 1, false, 0xFF102030);
  std::array<std::uint32_t, 256> reds{};
  reds[0x10] = 0x00050000;
  // Only a red table is given: 0x10 picks 0x00050000, while green 0x20 and blue 0x30 stay as they
  // were.
  b.PaletteMap(b, b.bounds(), 0, 0, reds, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(b.GetPixel32(0, 0), 0xFF052030u);

  // Each call dissolves the seed's own pixel and then `count` more: passing the returned seed
  // on repeats one pixel, so round r has covered r * count + 1 pixels.
  for (const int count : {0, 1, 3}) {
    SCOPED_TRACE(count);
    BitmapData target(5, 3, false, 0xFF000000);
    std::int32_t seed = 0;
    for (int round = 1; round <= 15; ++round) {
      seed = target.PixelDissolve(target, target.bounds(), 0, 0, seed, count, 0xFFFFFFFF);
      int white = 0;
      for (std::uint32_t c : Colors(target)) white += c == 0xFFFFFFFF;
      // A 5 x 3 bitmap has 15 pixels, so the count stops there once every pixel is white.
      ASSERT_EQ(white, std::min(round * count + 1, 15));
    }
  }
}

TEST(BitmapDataTest, HostileSizesAndOffsetsStayInsideThePixels) {
  BitmapData b(4, 4, true, 0);
  // x + width lies past int's range here, and the next rectangle ends at -1; both cover nothing,
  // so every pixel stays 0.
  b.FillRect({INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX}, R);
  b.FillRect({INT_MIN, INT_MIN, INT_MAX, INT_MAX}, R);
  b.CopyPixels(b, {INT_MIN, 0, INT_MAX, INT_MAX}, INT_MAX, INT_MIN, &b, INT_MAX, INT_MAX, true);
  b.Scroll(INT_MAX, INT_MIN);
  // A negative width and height leave nothing to merge.
  b.Merge(b, {0, 0, -5, -5}, 0, 0, 1000, 1000, 1000, 1000);
  EXPECT_EQ(Colors(b), std::vector<std::uint32_t>(16, 0));
  // The largest bitmap a movie may make, flood-filled whole: one pass, a few seeds a row.
  BitmapData large(8191, 2048, false, 0xFF000000);
  large.FloodFill(4000, 1000, 0xFFFFFFFF);
  EXPECT_EQ(large.GetPixel32(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(large.GetPixel32(8190, 2047), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace gleam::player

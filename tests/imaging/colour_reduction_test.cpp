/*
 * Checks palette reduction and the conversions around it. A picture with no more colours than a
 * palette holds must come back exactly. A richer picture must get a palette no larger than its
 * format allows, and error diffusion must keep its average colours. ToBlackWhite is checked for
 * thresholding by luminance and for dithering mid grey, and ConvertToFormat for lossless round
 * trips between indexed and 24-bit forms.
 */
#include "imaging/colour_reduction.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "imaging/black_white.h"
#include "tests/imaging/test_pictures.h"

namespace gleam::imaging {
namespace {

// Counts unique colours by putting each pixel's three channels into a set, so repeats of a colour
// count once.
std::size_t DistinctColours(const Bitmap& picture) {
  std::set<std::tuple<int, int, int>> colours;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const Rgb c = picture.pixel(x, y);
      colours.insert({c.r, c.g, c.b});
    }
  }
  return colours.size();
}

// Every case has no more colours than its format's palette can hold. Reduction must therefore be
// lossless, and the palette must have exactly as many entries as the picture has colours, down to
// a single entry for a one-colour picture in a 1-bit format.
TEST(ColourReduction, PicturesWithinThePaletteSizeStayExact) {
  struct Case {
    PixelFormat format;
    int colours;
  };
  for (const Case& c :
       {Case{PixelFormat::Indexed8, 256}, Case{PixelFormat::Indexed8, 3}, Case{PixelFormat::Indexed4, 16},
        Case{PixelFormat::Indexed1, 2}, Case{PixelFormat::Indexed1, 1}}) {
    // A "Best" strip: frames stacked top to bottom, all sharing at most 256 colours.
    const Bitmap strip = testing::FewColourPicture(40, 300, c.colours);
    const Bitmap reduced = ReduceColours(strip, c.format);
    EXPECT_EQ(reduced.format(), c.format);
    EXPECT_EQ(reduced.palette().size(), static_cast<std::size_t>(c.colours));
    EXPECT_EQ(ToBgr24(reduced), strip) << c.colours << " colours";
  }
}

TEST(ColourReduction, ManyColoursGetOnePaletteAndDiffusionKeepsTheAverage) {
  const Bitmap picture = testing::GradientPicture(200, 150);
  // More than 256 colours make even the 8-bit case choose a palette rather than copy the picture's
  // own colours.
  ASSERT_GT(DistinctColours(picture), 256u);
  // Error diffusion keeps the average colour of the whole picture, and with 256 colours
  // also of every 10x10 block away from the gamut's corners (which no palette of box means
  // reaches). Sixteen colours cannot follow every ripple, but the whole still averages out.
  for (const PixelFormat format : {PixelFormat::Indexed8, PixelFormat::Indexed4}) {
    const Bitmap reduced = ReduceColours(picture, format);
    EXPECT_LE(reduced.palette().size(), format == PixelFormat::Indexed8 ? 256u : 16u);
    // Gives the largest per-channel difference between the two pictures' mean colour over a block:
    // channel sums divided by the pixel count. A limit of 1.0 over the whole 200x150 picture
    // therefore allows a total difference of 30000 per channel.
    auto block_mean_difference = [&](int x0, int y0, int width, int height) {
      double worst = 0;
      double sum[2][3] = {};
      for (int y = y0; y < y0 + height; ++y) {
        for (int x = x0; x < x0 + width; ++x) {
          const Rgb a = picture.pixel(x, y), b = reduced.pixel(x, y);
          sum[0][0] += a.r, sum[0][1] += a.g, sum[0][2] += a.b;
          sum[1][0] += b.r, sum[1][1] += b.g, sum[1][2] += b.b;
        }
      }
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(sum[0][c] - sum[1][c]) / (width * height));
      return worst;
    };
    EXPECT_LT(block_mean_difference(0, 0, 200, 150), 1.0);
    if (format == PixelFormat::Indexed8) {
      // Blocks 4 to 15 across and 3 to 11 down cover x 40 to 159 and y 30 to 119, leaving a
      // 40-pixel margin left and right and a 30-pixel margin top and bottom.
      for (int by = 3; by < 12; ++by) {
        for (int bx = 4; bx < 16; ++bx) EXPECT_LT(block_mean_difference(bx * 10, by * 10, 10, 10), 5.0);
      }
    }
  }
}

TEST(ColourReduction, BlackWhiteMapsTwoColourPicturesByLuminanceAndDithersOthers) {
  Bitmap two(2, 1);
  two.set_pixel(0, 0, {250, 250, 0});
  two.set_pixel(1, 0, {0, 0, 120});
  const Bitmap bw = ToBlackWhite(two);
  EXPECT_EQ(bw.format(), PixelFormat::Indexed1);
  EXPECT_EQ(bw.pixel(0, 0), (Rgb{255, 255, 255}));
  EXPECT_EQ(bw.pixel(1, 0), (Rgb{0, 0, 0}));
  Bitmap mid_grey(20, 20);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      // Levels cycle through 127, 128 and 129 along diagonals, so the mean lies near the middle of
      // 0 to 255 and dithering has to make about half of the 400 pixels white.
      const auto level = static_cast<std::uint8_t>(127 + (x + y) % 3);
      mid_grey.set_pixel(x, y, {level, level, level});
    }
  }
  const Bitmap grey = ToBlackWhite(mid_grey);
  int white = 0;
  for (int y = 0; y < 20; ++y) {
    // Adding palette indices counts the pixels with index 1, which the test takes to be white.
    for (int x = 0; x < 20; ++x) white += grey.index(x, y);
  }
  EXPECT_NEAR(white, 200, 20);  // half of the mid-grey pixels become white
}

TEST(ColourReduction, ConvertToFormatExpandsAndReduces) {
  const Bitmap picture = testing::FewColourPicture(9, 5, 7);
  const Bitmap indexed = ConvertToFormat(picture, PixelFormat::Indexed8);
  // Seven colours fit both an 8-bit and a 4-bit palette, so both conversions must give back the
  // picture exactly.
  EXPECT_EQ(ConvertToFormat(indexed, PixelFormat::Bgr24), picture);
  EXPECT_EQ(ToBgr24(ConvertToFormat(indexed, PixelFormat::Indexed4)), picture);
  EXPECT_TRUE(IsGreyscale(testing::FlatPicture(3, 3, {9, 9, 9})));
  EXPECT_FALSE(IsGreyscale(picture));
}

}  // namespace
}  // namespace gleam::imaging

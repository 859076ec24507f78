/*
 * Checks single-picture pixel operations against hand-computed values: greyscale, negative and
 * screen blend on flat pictures, fade blending through the shared product table, and alpha
 * assignment for a colour range.
 */
#include "imaging/pixel_ops.h"

#include <gtest/gtest.h>

#include "imaging/alpha_bitmap.h"
#include "imaging/fade_blend.h"
#include "tests/imaging/test_pictures.h"

namespace gleam::imaging {
namespace {

// Applies the operation to a flat 3x2 picture and reads its last pixel, so an operation that stops
// short of the end of the buffer shows up.
Rgb After(void (*operation)(Bitmap&), Rgb colour) {
  Bitmap picture = testing::FlatPicture(3, 2, colour);
  operation(picture);
  return picture.pixel(2, 1);
}

TEST(PixelOps, GreyNegativeAndScreenBlendFollowTheirArithmetic) {
  struct Case {
    void (*operation)(Bitmap&);
    Rgb in, out;
  };
  // Screen blend results follow 255 - (255 - v)^2 / 256 rounded down: v = 0 gives 255 - 254 = 1,
  // and v = 128 gives 255 - 63 = 192.
  const Case cases[] = {
      {ConvertToGray, {255, 255, 255}, {255, 255, 255}},  {ConvertToGray, {0, 0, 255}, {20, 20, 20}},
      {ConvertToGray, {0, 255, 0}, {181, 181, 181}},      {ConvertToGray, {255, 0, 0}, {53, 53, 53}},
      {Negative, {0, 128, 255}, {255, 127, 0}},           {ScreenBlendWithSelf, {0, 128, 255}, {1, 192, 255}},
      {ScreenBlendWithSelf, {1, 64, 200}, {3, 113, 244}},
  };
  for (const Case& c : cases) EXPECT_EQ(After(c.operation, c.in), c.out);
  Bitmap indexed(2, 2, PixelFormat::Indexed8);
  EXPECT_THROW(ConvertToGray(indexed), ImagingError);
  EXPECT_THROW(Negative(indexed), ImagingError);
}

TEST(FadeBlend, MovesLevelOver256OfTheWayRoundingDown) {
  // at(level, d) is level * d / 256 rounded toward minus infinity: 10 * -100 / 256 = -3.9 gives
  // -4, and 255 * 255 / 256 = 254.0 gives 254.
  EXPECT_EQ(ProductTable::Shared().at(128, -100), -50);
  EXPECT_EQ(ProductTable::Shared().at(10, -100), -4);
  EXPECT_EQ(ProductTable::Shared().at(255, 255), 254);
  EXPECT_EQ(ProductTable::Shared().at(0, -255), 0);
  struct Case {
    int level, s, t, out;
  };
  // BlendToward gives s + at(level, t - s): for level 1, 100 + floor(-1 / 256) = 99. Level 256 is
  // out of range, and mismatched sizes throw.
  for (const Case& c : {Case{128, 200, 100, 150}, Case{10, 200, 100, 196}, Case{255, 0, 255, 254},
                        Case{0, 77, 3, 77}, Case{1, 100, 99, 99}}) {
    Bitmap normal = testing::FlatPicture(2, 2, {static_cast<std::uint8_t>(c.s), 0, 0});
    const Bitmap hover = testing::FlatPicture(2, 2, {static_cast<std::uint8_t>(c.t), 0, 0});
    BlendToward(normal, hover, c.level);
    EXPECT_EQ(normal.pixel(1, 1).r, c.out) << c.level << " " << c.s << " " << c.t;
  }
  Bitmap normal(2, 2);
  EXPECT_THROW(BlendToward(normal, Bitmap(3, 2), 10), ImagingError);
  EXPECT_THROW(BlendToward(normal, Bitmap(2, 2), 256), ImagingError);
}

TEST(SetTransparentColors, GivesAlphaToEveryPixelInsideTheRangeOnly) {
  Bitmap frame(4, 1);
  frame.set_pixel(0, 0, {255, 255, 255});
  frame.set_pixel(1, 0, {254, 255, 255});
  frame.set_pixel(2, 0, {10, 20, 30});
  frame.set_pixel(3, 0, {12, 20, 31});
  AlphaBitmap picture(frame);
  SetTransparentColors(picture, {255, 255, 255}, {255, 255, 255}, 0);
  EXPECT_EQ(picture.alpha(0, 0), 0);
  // An exact-colour range catches only that colour; the neighbour one step off in red keeps the
  // full alpha it started with.
  EXPECT_EQ(picture.alpha(1, 0), 255);
  SetTransparentColors(picture, {10, 20, 30}, {12, 20, 30}, 77);
  EXPECT_EQ(picture.alpha(2, 0), 77);
  EXPECT_EQ(picture.alpha(3, 0), 255);  // blue 31 lies outside
}

}  // namespace
}  // namespace gleam::imaging

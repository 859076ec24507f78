/*
 * Checks how Bitmap lays out its memory. Rows are packed with no padding, sub-byte indices put the
 * first pixel in the most significant bits, 24-bit pixels are stored blue, green, red, ToBgr24
 * expands indices through the palette, and the constructor rejects negative or oversized sides.
 */
#include "imaging/bitmap.h"

#include <gtest/gtest.h>

namespace gleam::imaging {
namespace {

TEST(Bitmap, StrideIsTightlyPackedForEveryFormat) {
  struct Case {
    PixelFormat format;
    int width;
    std::size_t stride;
  };
  for (const Case& c : {Case{PixelFormat::Indexed1, 9, 2}, Case{PixelFormat::Indexed4, 3, 2},
                        Case{PixelFormat::Indexed8, 7, 7}, Case{PixelFormat::Bgr24, 5, 15}}) {
    EXPECT_EQ(Bitmap(c.width, 2, c.format).stride(), c.stride);
  }
}

TEST(Bitmap, SubByteIndicesAreMostSignificantFirstAndIndependent) {
  Bitmap one(10, 1, PixelFormat::Indexed1);
  one.set_index(0, 0, 1);
  one.set_index(9, 0, 1);
  EXPECT_EQ(one.row(0)[0], 0x80);
  // Pixel 9 is bit 1 of the second byte, counted from the top, which is 0x40. Setting it leaves
  // the first byte's 0x80 as it was.
  EXPECT_EQ(one.row(0)[1], 0x40);
  Bitmap four(3, 1, PixelFormat::Indexed4);
  four.set_index(0, 0, 0xA);
  four.set_index(1, 0, 0x5);
  four.set_index(2, 0, 0xF);
  // Pixel 0 fills the high nibble and pixel 1 the low one. Pixel 2 starts the next byte.
  EXPECT_EQ(four.row(0)[0], 0xA5);
  EXPECT_EQ(four.index(2, 0), 0xF);
}

TEST(Bitmap, StoresBlueGreenRedAndConvertsPalettes) {
  Bitmap indexed(2, 1, PixelFormat::Indexed8);
  indexed.palette() = {{1, 2, 3}, {200, 100, 50}};
  indexed.set_index(1, 0, 1);
  const Bitmap rgb = ToBgr24(indexed);
  EXPECT_EQ(rgb.pixel(0, 0), (Rgb{1, 2, 3}));
  EXPECT_EQ(rgb.row(0)[3], 50);
  // Pixel 1 occupies bytes 3..5 of the row: blue 50 comes first and red 200 last.
  EXPECT_EQ(rgb.row(0)[5], 200);
}

TEST(Bitmap, RejectsAbsurdDimensions) {
  EXPECT_THROW(Bitmap(-1, 1), ImagingError);
  EXPECT_THROW(Bitmap(1, kMaxBitmapSide + 1), ImagingError);
  // A 0 by 0 bitmap is allowed; only negative sides and sides above kMaxBitmapSide throw.
  EXPECT_NO_THROW(Bitmap(0, 0));
}

}  // namespace
}  // namespace gleam::imaging

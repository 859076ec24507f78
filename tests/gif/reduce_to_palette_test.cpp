/*
 * Tests ReduceToPalette. The function takes a bitmap of any format, a palette method, a diffusion
 * mode, a bit count and an optional custom table. It returns an 8-bit indexed bitmap, a 24-bit
 * copy for palNone, or an empty bitmap when the settings are invalid, and it throws GIFException
 * on an empty source. The tests cover the table size of each method, the fixed web-cube and stock
 * layouts, the scan order of the second row, and sources that are themselves indexed.
 */
#include "converter/gif/reduce_to_palette.h"

#include <gtest/gtest.h>

#include "converter/gif/fixed_palettes.h"
#include "converter/gif/gif_exception.h"
#include "tests/gif/reduce_test_pictures.h"

namespace gleam::gif {
namespace {

using testing::Grey;
using testing::IndexRows;
using testing::UniformPicture;

// Varies all three channels across the picture, so the octree methods see many colours.
imaging::Bitmap Gradient(int width, int height) {
  imaging::Bitmap picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.set_pixel(
          x, y,
          {static_cast<std::uint8_t>(x * 255 / width), static_cast<std::uint8_t>(y * 255 / height),
           static_cast<std::uint8_t>((x + y) % 256)});
    }
  }
  return picture;
}

TEST(ReduceToPalette, EveryMethodGivesItsPaletteSize) {
  const imaging::Palette custom{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  struct Case {
    TPaletteMethod method;
    int bits;
    std::size_t entries;
  };
  for (const Case& c : {Case{palSystem20, 8, 20}, Case{palHalftone, 8, 256}, Case{palSystemGray, 8, 4},
                        Case{palBlackWhite, 1, 2}, Case{palGrayRamp, 8, 256}, Case{palWebCube, 8, 216},
                        Case{palOctree, 8, 256}, Case{palOctree, 3, 8}, Case{palOctreeSystem, 8, 256},
                        Case{palCustom, 8, 3}}) {
    // The custom table is passed to every method, but only palCustom's expected size of 3 comes
    // from it. The other methods must ignore it.
    const imaging::Bitmap reduced = ReduceToPalette(Gradient(40, 30), c.method, dfNone, c.bits, &custom);
    ASSERT_EQ(reduced.format(), imaging::PixelFormat::Indexed8) << int(c.method);
    EXPECT_EQ(reduced.width(), 40);
    EXPECT_EQ(reduced.height(), 30);
    EXPECT_EQ(reduced.palette().size(), c.entries) << int(c.method);
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) ASSERT_LT(static_cast<std::size_t>(reduced.index(x, y)), c.entries);
    }
  }
}

TEST(ReduceToPalette, WebCubeTableHas216EntriesEvenWhenOneIsUsed) {
  const imaging::Bitmap reduced = ReduceToPalette(UniformPicture(5, 4, Grey(128)), palWebCube, dfNone, 8);
  EXPECT_EQ(reduced.palette(), WebCubePalette());
  EXPECT_EQ(IndexRows(reduced), std::vector<std::vector<int>>(4, std::vector<int>(5, 86)));
}

TEST(ReduceToPalette, OctreeSystemKeepsStockColoursAtBothEnds) {
  const imaging::Bitmap reduced = ReduceToPalette(Gradient(16, 16), palOctreeSystem, dfNone, 8);
  const imaging::Palette stock = System20Palette();
  ASSERT_EQ(reduced.palette().size(), 256u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(reduced.palette()[i], stock[i]);
    // palOctreeSystem puts the 20 stock colours at entries 0..9 and 246..255, leaving 236 entries
    // in between for the octree.
    EXPECT_EQ(reduced.palette()[246 + i], stock[10 + i]);
  }
}

TEST(ReduceToPalette, NoneGivesA24BitCopy) {
  imaging::Bitmap indexed(3, 2, imaging::PixelFormat::Indexed8);
  indexed.palette() = {{9, 8, 7}, {1, 2, 3}};
  indexed.set_index(1, 1, 1);
  // palNone ignores the diffusion mode and only expands the indexed source to 24 bits.
  const imaging::Bitmap copy = ReduceToPalette(indexed, palNone, dfFloydSteinberg, 8);
  EXPECT_EQ(copy, imaging::ToBgr24(indexed));
}

TEST(ReduceToPalette, InvalidSettingsGiveAnEmptyBitmap) {
  const imaging::Bitmap picture = Gradient(8, 8);
  // Out-of-range settings give an empty bitmap rather than an exception. The same applies to
  // palCustom without a table or with an empty one, and to bit counts of 0 and 9.
  EXPECT_TRUE(ReduceToPalette(picture, static_cast<TPaletteMethod>(10), dfNone, 8).empty());
  EXPECT_TRUE(ReduceToPalette(picture, palWebCube, static_cast<TDiffusionMode>(7), 8).empty());
  EXPECT_TRUE(ReduceToPalette(picture, palCustom, dfNone, 8, nullptr).empty());
  const imaging::Palette no_entries;
  EXPECT_TRUE(ReduceToPalette(picture, palCustom, dfNone, 8, &no_entries).empty());
  EXPECT_TRUE(ReduceToPalette(picture, palOctree, dfNone, 0).empty());
  EXPECT_TRUE(ReduceToPalette(picture, palOctree, dfNone, 9).empty());
}

TEST(ReduceToPalette, EmptySourceFails) {
  try {
    // Unlike the invalid settings above, an empty source is an error and throws.
    ReduceToPalette(imaging::Bitmap(), palWebCube, dfNone, 8);
    FAIL() << "no error";
  } catch (const GIFException& error) {
    EXPECT_STREQ(error.what(), "Invalid image dimensions");
  }
}

TEST(ReduceToPalette, SecondRowIsLookedUpRightToLeft) {
  // (16,0,0) and (23,0,0) share a 5-5-5 cell; the first of them looked up decides it.
  const imaging::Palette palette{{0, 0, 0}, {38, 0, 0}};
  imaging::Bitmap picture(2, 2);
  picture.fill({0, 0, 0});
  picture.set_pixel(0, 1, {16, 0, 0});
  picture.set_pixel(1, 1, {23, 0, 0});
  const imaging::Bitmap reduced = ReduceToPalette(picture, palCustom, dfNone, 8, &palette);
  // Row 1 scans from right to left even without diffusion. (23, 0, 0) at x = 1 is looked up first
  // and fixes the shared cell to entry 1, so (16, 0, 0), which is nearer to 0, also gets 1.
  EXPECT_EQ(IndexRows(reduced), (std::vector<std::vector<int>>{{0, 0}, {1, 1}}));
}

TEST(ReduceToPalette, IndexedSourceIsReadAsItsColours) {
  imaging::Bitmap indexed(2, 1, imaging::PixelFormat::Indexed4);
  indexed.palette() = {{0, 0, 0}, {255, 255, 255}};
  indexed.set_index(1, 0, 1);
  EXPECT_EQ(IndexRows(ReduceToPalette(indexed, palWebCube, dfNone, 8)),
            (std::vector<std::vector<int>>{{0, 215}}));
}

}  // namespace
}  // namespace gleam::gif

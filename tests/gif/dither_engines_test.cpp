/*
 * Tests palette reduction with each error-diffusion engine. It checks exact index patterns on
 * small flat greys, that error is measured from the clamped value, and that every kernel keeps a
 * grey's mean. It also checks that narrow pictures stay inside the error rows and that each engine
 * made by MakeDitherEngine reverses its scan on every line.
 */
#include <gtest/gtest.h>

#include "converter/gif/dither_engine.h"
#include "converter/gif/reduce_to_palette.h"
#include "tests/gif/reduce_test_pictures.h"

namespace gleam::gif {
namespace {

using testing::Grey;
using testing::IndexRows;
using testing::UniformPicture;
using Rows = std::vector<std::vector<int>>;

struct PatternCase {
  const char* name;
  TPaletteMethod method;
  TDiffusionMode diffusion;
  int grey;
  Rows expected;
};

// Without diffusion, grey 128 maps every pixel to index 1. Stucki spreads the same error into a
// checkerboard, and Floyd-Steinberg mixes the two nearest web-cube entries.
TEST(DitherEngines, WorkedPatternsOnSixByThreeGrey) {
  const PatternCase cases[] = {
      {"none, black and white", palBlackWhite, dfNone, 128, Rows(3, std::vector<int>(6, 1))},
      {"Stucki, black and white",
       palBlackWhite,
       dfStucki,
       128,
       {{1, 0, 1, 0, 1, 0}, {0, 1, 0, 1, 0, 1}, {1, 0, 1, 0, 1, 0}}},
      {"Floyd-Steinberg, web cube, 128",
       palWebCube,
       dfFloydSteinberg,
       128,
       {{86, 86, 86, 86, 86, 86}, {86, 129, 129, 129, 129, 86}, {86, 129, 86, 86, 86, 129}}},
      {"Floyd-Steinberg, web cube, 100",
       palWebCube,
       dfFloydSteinberg,
       100,
       {{86, 86, 86, 86, 86, 86}, {86, 86, 86, 86, 86, 86}, {86, 86, 43, 86, 86, 86}}},
  };
  for (const PatternCase& c : cases) {
    const imaging::Bitmap reduced =
        ReduceToPalette(UniformPicture(6, 3, Grey(c.grey)), c.method, c.diffusion, 8);
    EXPECT_EQ(IndexRows(reduced), c.expected) << c.name;
  }
}

TEST(DitherEngines, ErrorIsMeasuredFromClampedValue) {
  // 250 -> 204 carries +46 * 7; the next 255 stays 255 after clamping and carries nothing,
  // so 245 becomes 204 again (it would become 255 if the overflow had been carried).
  imaging::Bitmap picture(3, 1);
  picture.set_pixel(0, 0, Grey(250));
  picture.set_pixel(1, 0, Grey(255));
  picture.set_pixel(2, 0, Grey(245));
  EXPECT_EQ(IndexRows(ReduceToPalette(picture, palWebCube, dfFloydSteinberg, 8)), (Rows{{172, 215, 172}}));
}

constexpr TDiffusionMode kDiffusingModes[] = {dfFloydSteinberg,    dfStucki,        dfSierra,
                                              dfJarvisJudiceNinke, dfStevensonArce, dfBurkes};

TEST(DitherEngines, EveryKernelKeepsTheMeanOfAFlatGrey) {
  // 100 / 255 of the pixels should be white; nearest colour alone would make all black.
  for (TDiffusionMode mode : kDiffusingModes) {
    const imaging::Bitmap reduced =
        ReduceToPalette(UniformPicture(64, 32, Grey(100)), palBlackWhite, mode, 1);
    int white = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 64; ++x) white += reduced.index(x, y);
    }
    // With two palette entries each index is 0 or 1, so the sum of indices counts the white
    // pixels. The tolerance allows two percent off 100/255.
    EXPECT_NEAR(white / (64.0 * 32.0), 100.0 / 255.0, 0.02) << "mode " << int(mode);
  }
}

// Widths of one to three pixels are narrower than the widest kernels' reach, so error meant for
// columns outside the picture must be dropped. Every index must stay below the 216 entries of the
// web cube.
TEST(DitherEngines, NarrowPicturesStayInsideTheErrorRows) {
  for (TDiffusionMode mode : kDiffusingModes) {
    for (int width : {1, 2, 3}) {
      imaging::Bitmap picture(width, 9);
      for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < width; ++x) picture.set_pixel(x, y, Grey((y * 37 + x * 91) % 256));
      }
      const imaging::Bitmap reduced = ReduceToPalette(picture, palWebCube, mode, 8);
      ASSERT_EQ(reduced.width(), width);
      for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < width; ++x) EXPECT_LT(reduced.index(x, y), 216);
      }
    }
  }
}

// After four pixels on a width of 4, NextLine reverses the scan: the next line starts at column 3
// with direction -1, and the line after starts again at column 0.
TEST(DitherEngines, SerpentineScanFlipsOnEveryLine) {
  TMonochromeLookup lookup;
  for (int mode = dfNone; mode <= dfBurkes; ++mode) {
    auto engine = MakeDitherEngine(static_cast<TDiffusionMode>(mode), 4, lookup);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->Column(), 0);
    EXPECT_EQ(engine->Direction(), 1);
    for (int i = 0; i < 4; ++i) engine->Process(0, 0, 0);
    engine->NextLine();
    EXPECT_EQ(engine->Column(), 3);
    EXPECT_EQ(engine->Direction(), -1);
    engine->NextLine();
    EXPECT_EQ(engine->Column(), 0);
  }
  // A mode value outside the diffusion modes gets no engine rather than a default.
  EXPECT_EQ(MakeDitherEngine(static_cast<TDiffusionMode>(7), 4, lookup), nullptr);
}

}  // namespace
}  // namespace gleam::gif

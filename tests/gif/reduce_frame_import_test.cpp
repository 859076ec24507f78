/*
 * Checks how TGIFImage::AddFrame turns a source bitmap into a frame's indices and local colour
 * table. True-colour sources go through the image's PaletteMethod, DiffusionMode and PaletteBits
 * settings, while palette sources keep their own table and indices unchanged. palNone builds the
 * table from the colours the picture uses. The remaining tests cover failures, which add no frame,
 * an empty source, the AssignTo round trip and the "Converting..." progress reports.
 */
#include <gtest/gtest.h>

#include "converter/gif/fixed_palettes.h"
#include "converter/gif/gif_image.h"
#include "tests/gif/reduce_test_pictures.h"

namespace gleam::gif {
namespace {

using testing::Grey;
using testing::UniformPicture;

TEST(ReduceFrameImport, TrueColourFrameGetsTheReducedIndicesAndTable) {
  // With the default settings, grey 128 becomes (128 + 3) / 51 = 2 on every channel, so its index
  // is 36*2 + 6*2 + 2 = 86. Red (255, 0, 0) becomes level 5 for red and 0 for the others, so its
  // index is 36*5 = 180.
  TGIFImage image;  // web cube without diffusion by default
  imaging::Bitmap picture = UniformPicture(5, 3, Grey(128));
  picture.set_pixel(4, 2, {255, 0, 0});
  ASSERT_EQ(image.AddFrame(picture), 0);
  const TGIFSubImage& frame = image.Frames()[0];
  EXPECT_EQ(frame.Width(), 5);
  EXPECT_EQ(frame.Height(), 3);
  EXPECT_EQ(frame.Left(), 0);
  // The local table is the whole 216-entry cube, even though the frame uses only two of its
  // entries.
  EXPECT_EQ(frame.LocalColors().ToPalette(), WebCubePalette());
  std::vector<std::uint8_t> expected(15, 86);
  // Indices are stored row by row, so pixel (4, 2) of a 5-wide frame is entry 2*5 + 4 = 14.
  expected[14] = 180;
  EXPECT_EQ(frame.Indices(), expected);
  ASSERT_NE(frame.FrameBitmap(), nullptr);
  EXPECT_EQ(frame.FrameBitmap()->format(), imaging::PixelFormat::Indexed8);
}

TEST(ReduceFrameImport, IndexedSourcesKeepPaletteAndPixels) {
  struct Case {
    imaging::PixelFormat format;
    int colours;
  };
  for (const Case& c : {Case{imaging::PixelFormat::Indexed8, 200}, Case{imaging::PixelFormat::Indexed4, 16},
                        Case{imaging::PixelFormat::Indexed1, 2}}) {
    imaging::Bitmap source(7, 3, c.format);
    for (int i = 0; i < c.colours; ++i) source.palette().push_back({static_cast<std::uint8_t>(i), 1, 2});
    std::vector<std::uint8_t> expected;
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 7; ++x) {
        // (x*5 + y*3) % colours spreads the indices across the whole table, so a frame that
        // reordered or remapped them would fail the comparison.
        source.set_index(x, y, (x * 5 + y * 3) % c.colours);
        expected.push_back(static_cast<std::uint8_t>((x * 5 + y * 3) % c.colours));
      }
    }
    TGIFImage image;
    image.PaletteMethod = palBlackWhite;  // not applied to palette bitmaps
    image.AddFrame(source);
    const TGIFSubImage& frame = image.Frames()[0];
    EXPECT_EQ(frame.LocalColors().ToPalette(), source.palette()) << c.colours;
    EXPECT_EQ(frame.Indices(), expected) << c.colours;
  }
}

TEST(ReduceFrameImport, NoReductionTakesColoursInOrderOfFirstUse) {
  TGIFImage image;
  image.PaletteMethod = palNone;
  imaging::Bitmap picture(4, 2);
  const imaging::Rgb a{1, 2, 3}, b{4, 5, 6}, c{7, 8, 9};
  // b appears first, then a, then c. The table is therefore {b, a, c}, and each pixel's index is
  // where its colour first appeared in that order.
  const imaging::Rgb pixels[] = {b, b, a, b, c, a, a, c};
  for (int i = 0; i < 8; ++i) picture.set_pixel(i % 4, i / 4, pixels[i]);
  image.AddFrame(picture);
  const TGIFSubImage& frame = image.Frames()[0];
  EXPECT_EQ(frame.LocalColors().ToPalette(), (imaging::Palette{b, a, c}));
  EXPECT_EQ(frame.Indices(), (std::vector<std::uint8_t>{0, 0, 1, 0, 2, 1, 1, 2}));
}

TEST(ReduceFrameImport, NoReductionWithMoreThan256ColoursFailsAndAddsNoFrame) {
  TGIFImage image;
  image.PaletteMethod = palNone;
  imaging::Bitmap picture(257, 1);
  // x % 256 and x / 256 make all 257 colours distinct, because x = 256 gives (0, 1, 0). That is
  // one colour more than a table can hold.
  for (int x = 0; x < 257; ++x)
    picture.set_pixel(x, 0, {static_cast<std::uint8_t>(x % 256), static_cast<std::uint8_t>(x / 256), 0});
  try {
    image.AddFrame(picture);
    FAIL() << "no error";
  } catch (const GIFException& error) {
    EXPECT_STREQ(error.what(), "Color table overflow");
  }
  // A failed conversion must leave the frame list as it was before the call.
  EXPECT_EQ(image.Frames().Count(), 0);
}

TEST(ReduceFrameImport, EmptySourceGivesAnEmptyFrame) {
  TGIFImage image;
  // AddFrame adds an empty frame here, whereas ReduceToPalette throws on an empty source.
  image.AddFrame(imaging::Bitmap());
  const TGIFSubImage& frame = image.Frames()[0];
  EXPECT_TRUE(frame.Empty());
  EXPECT_TRUE(frame.Indices().empty());
  EXPECT_TRUE(frame.LocalColors().Empty());
}

TEST(ReduceFrameImport, SettingsOutsideTheirRangesFailTheImport) {
  TGIFImage image;
  image.PaletteMethod = palOctree;
  // PaletteBits outside 1..8 makes ReduceToPalette return an empty bitmap. Through AddFrame the
  // same setting surfaces as a GIFException, and no frame is added.
  image.PaletteBits = 12;
  EXPECT_THROW(image.AddFrame(UniformPicture(4, 4, Grey(9))), GIFException);
  EXPECT_EQ(image.Frames().Count(), 0);
}

TEST(ReduceFrameImport, BlackAndWhiteStuckiComesBackThroughAssignTo) {
  TGIFImage image;
  image.PaletteMethod = palBlackWhite;
  image.DiffusionMode = dfStucki;
  image.PaletteBits = 1;
  // A flat grey 128 reduced to 1 bit with Stucki diffusion alternates black and white. Each row
  // starts on the opposite colour from the row above, which gives a checkerboard.
  image.Assign(UniformPicture(6, 3, Grey(128)));
  imaging::Bitmap reduced;
  image.AssignTo(reduced);
  ASSERT_EQ(reduced.format(), imaging::PixelFormat::Indexed8);
  EXPECT_EQ(reduced.palette(), (imaging::Palette{{0, 0, 0}, {255, 255, 255}}));
  EXPECT_EQ(testing::IndexRows(reduced),
            (std::vector<std::vector<int>>{{1, 0, 1, 0, 1, 0}, {0, 1, 0, 1, 0, 1}, {1, 0, 1, 0, 1, 0}}));
}

TEST(ReduceFrameImport, ReportsConvertingProgress) {
  TGIFImage image;
  std::vector<std::pair<TProgressStage, int>> stages;
  image.OnProgress = [&](const TGIFImage&, TProgressStage stage, int percent, const std::string& message) {
    if (message == "Converting...") stages.push_back({stage, percent});
  };
  // The expected percents fit progress taken at rows 0, 32 and 64 of the 70 rows, truncated:
  // 32*100/70 = 45 and 64*100/70 = 91.
  image.AddFrame(UniformPicture(2, 70, Grey(3)));
  EXPECT_EQ(stages, (std::vector<std::pair<TProgressStage, int>>{{TProgressStage::psStarting, 0},
                                                                 {TProgressStage::psRunning, 0},
                                                                 {TProgressStage::psRunning, 45},
                                                                 {TProgressStage::psRunning, 91},
                                                                 {TProgressStage::psEnding, 100}}));
}

}  // namespace
}  // namespace gleam::gif

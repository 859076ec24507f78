/*
 * Tests of TGIFImage::OptimizeFrames on small documents built with the shared test helpers. Each
 * test runs the optimizer with a chosen set of option flags. It then checks what is left: the
 * frame count, delays passed on from deleted frames, crop rectangles, transparency, colour tables,
 * the extensions that remain, the error for an invalid reduction and the progress reports. Pixels
 * are compared by colour rather than by index, because the optimizer may reorder or extend a
 * frame's table.
 */
#include <gtest/gtest.h>

#include "tests/gif/optimize_test_documents.h"

namespace gleam::gif {
namespace {

using testing::AppendFrame;
using testing::Filled;
using testing::FrameDef;

// Default option mask for Optimize, passed unchanged as the first argument of OptimizeFrames.
constexpr TFrameOptimizations kAllSteps = 31;
// Stripes and the hand-written index buffers below use indices 0 to 3 into this table.
const imaging::Palette kFourColours{{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

// Palette method, dither mode and the last argument are fixed, so tests differ only in the option
// flags.
void Optimize(TGIFImage& image, TFrameOptimizations options = kAllSteps) {
  image.OptimizeFrames(options, palNone, dfNone, 8);
}

// The loop extension is the one the cleanup tests check for survival or removal.
void AddLoop(TGIFSubImage& frame) {
  frame.FrameExtensions().Add(std::make_unique<TGIFAppExtNSLoop>(frame));
}

// A picture with four colours in stripes, so that sorting by use keeps every entry.
std::vector<std::uint8_t> Stripes(int width, int height) {
  // The size is computed in size_t so that width times height is not done in int.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // Each row repeats 0,1,2,3, so an 8 x 6 picture uses each index 12 times.
    for (int x = 0; x < width; ++x)
      pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(x % 4);
  }
  return pixels;
}

TEST(OptimizeFrames, SecondIdenticalFrameIsDeletedAndTheSingleFrameCleanedUp) {
  TGIFImage image;
  TGIFSubImage& first = AppendFrame(image, {8, 6, Stripes(8, 6), kFourColours});
  AddLoop(first);
  // The first frame gets its control extension after the loop extension, so both extensions are in
  // its list before cleanup.
  first.FrameExtensions().Add(std::make_unique<TGIFGraphicControlExtension>(first)).SetDelayHundredths(10);
  AppendFrame(image, {8, 6, Stripes(8, 6), kFourColours, 10});
  Optimize(image);
  ASSERT_EQ(image.Frames().Count(), 1);
  const TGIFSubImage& frame = image.Frames()[0];
  EXPECT_FALSE(frame.HasTransparency());
  // One frame left: its loop extension and plain control extension are passive.
  EXPECT_TRUE(frame.FrameExtensions().Empty());
  EXPECT_EQ(frame.ControlExtension(), nullptr);
  // Colours are compared rather than indices, since sorting by use may renumber the table.
  for (std::size_t i = 0; i < frame.Indices().size(); ++i) {
    EXPECT_EQ(frame.LocalColors().Colors(frame.Indices()[i]), kFourColours[Stripes(8, 6)[i]]);
  }
}

TEST(OptimizeFrames, DeletedFramesHandTheirDelayToTheFrameBefore) {
  // Three identical frames: the third's delay goes to the second, and the second's (now 50)
  // to the first, which stays on screen for the whole time.
  TGIFImage image;
  for (int delay : {10, 20, 30}) AppendFrame(image, {8, 6, Stripes(8, 6), kFourColours, delay});
  // Without the cleanup flag the lone frame keeps its control extension, so its summed delay can
  // still be read.
  Optimize(image, foMerge | foCrop);
  ASSERT_EQ(image.Frames().Count(), 1);
  // 10 + 20 + 30 = 60 hundredths.
  EXPECT_EQ(image.Frames()[0].ControlExtension()->DelayHundredths(), 60);
}

TEST(OptimizeFrames, RepeatedPictureBeforeAChangeKeepsItsTime) {
  TGIFImage image;
  AppendFrame(image, {8, 6, Stripes(8, 6), kFourColours, 10});
  AppendFrame(image, {8, 6, Stripes(8, 6), kFourColours, 10});
  std::vector<std::uint8_t> changed = Stripes(8, 6);
  // Pixel 0 of the stripes is index 0, so the third frame differs from the others in exactly one
  // pixel.
  changed[0] = 3;
  AppendFrame(image, {8, 6, changed, kFourColours, 10});
  Optimize(image);
  ASSERT_EQ(image.Frames().Count(), 2);
  // The second frame equals the first and is dropped, so 10 + 10 = 20; the changed third frame
  // keeps its own 10.
  EXPECT_EQ(image.Frames()[0].ControlExtension()->DelayHundredths(), 20);
  EXPECT_EQ(image.Frames()[1].ControlExtension()->DelayHundredths(), 10);
}

TEST(OptimizeFrames, ChangedBlockIsCroppedToItsRectangle) {
  TGIFImage image;
  std::vector<std::uint8_t> before = Filled(50, 60, 0);
  // Index 1 is spread every seventh pixel and indices 2 and 3 sit at positions 1 and 2, so all
  // four entries are in use.
  for (std::size_t i = 0; i < before.size(); i += 7) before[i] = 1;  // all four colours in use
  before[1] = 2;
  before[2] = 3;
  std::vector<std::uint8_t> after = before;
  for (int y = 20; y < 40; ++y) {
    for (int x = 10; x < 30; ++x) {
      std::uint8_t& pixel = after[static_cast<std::size_t>(y) * 50 + x];
      // Inside the block the earlier pixels are only 0 or 1, so each one becomes 2 and differs
      // from before; the changed area is exactly x 10..29, y 20..39.
      pixel = static_cast<std::uint8_t>(pixel == 2 ? 3 : 2);
    }
  }
  AppendFrame(image, {50, 60, before, kFourColours, 10});
  AppendFrame(image, {50, 60, after, kFourColours, 10});
  Optimize(image);
  ASSERT_EQ(image.Frames().Count(), 2);
  const TGIFSubImage& frame = image.Frames()[1];
  // The cropped frame is the changed block: left 10, top 20, 20 x 20.
  EXPECT_EQ(frame.Left(), 10);
  EXPECT_EQ(frame.Top(), 20);
  EXPECT_EQ(frame.Width(), 20);
  EXPECT_EQ(frame.Height(), 20);
  // Merging has given the frame a transparent index, even though no pixel inside the crop uses it.
  ASSERT_TRUE(frame.HasTransparency());
  const TGIFColorMap& table = frame.LocalColors();
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      const int index = frame.Indices()[static_cast<std::size_t>(y) * 20 + x];
      // Each pixel in the crop changed, so none of them may be transparent.
      ASSERT_NE(index, frame.ControlExtension()->TransparentIndex());
      // Crop coordinates map back to the screen by adding Top 20 and Left 10.
      const imaging::Rgb expected = kFourColours[after[static_cast<std::size_t>(y + 20) * 50 + x + 10]];
      EXPECT_EQ(table.Colors(index), expected);
    }
  }
  EXPECT_EQ(image.Width(), 50);  // the screen keeps its size
  EXPECT_EQ(image.Height(), 60);
}

TEST(OptimizeFrames, FullTableFrameIsNotMerged) {
  imaging::Palette all;
  std::vector<std::uint8_t> pixels(256 * 2);
  for (int i = 0; i < 512; ++i) pixels[i] = static_cast<std::uint8_t>(i % 256);
  // Red runs 0..255 with fixed green and blue, so all 256 entries are distinct and each is used
  // twice.
  for (int i = 0; i < 256; ++i) all.push_back({static_cast<std::uint8_t>(i), 7, 7});
  TGIFImage image;
  AppendFrame(image, {256, 2, pixels, all, 10});
  AppendFrame(image, {256, 2, pixels, all, 10});
  Optimize(image);
  ASSERT_EQ(image.Frames().Count(), 2);
  // Every one of the 256 entries is in use, so the identical second frame keeps its full width and
  // table and gets no transparency.
  EXPECT_FALSE(image.Frames()[1].HasTransparency());
  EXPECT_EQ(image.Frames()[1].Width(), 256);
  EXPECT_EQ(image.Frames()[1].LocalColors().Count(), 256);
}

TEST(OptimizeFrames, ZeroDelaysDropPlainControlExtensionsButKeepTheLoop) {
  TGIFImage image;
  TGIFSubImage& first = AppendFrame(image, {4, 1, {0, 1, 2, 3}, kFourColours, 0});
  AddLoop(first);
  TGIFSubImage& second = AppendFrame(image, {4, 1, {3, 2, 1, 0}, kFourColours, 0});
  // The comment extension is not among the extensions that survive cleanup.
  second.FrameExtensions().Add(std::make_unique<TGIFCommentExtension>(second)).Text().push_back("hello");
  Optimize(image, foCleanup);
  ASSERT_EQ(image.Frames().Count(), 2);
  // Only the loop extension stays on the first frame; its zero-delay control extension is removed.
  ASSERT_EQ(image.Frames()[0].FrameExtensions().Count(), 1);
  EXPECT_NE(dynamic_cast<TGIFAppExtNSLoop*>(&image.Frames()[0].FrameExtensions()[0]), nullptr);
  EXPECT_EQ(image.Frames()[0].ControlExtension(), nullptr);
  EXPECT_TRUE(image.Frames()[1].FrameExtensions().Empty());
}

TEST(OptimizeFrames, UnusedTransparencyAndRedundantDisposalAreDropped) {
  TGIFImage image;
  TGIFSubImage& first = AppendFrame(image, {4, 1, {0, 1, 2, 3}, kFourColours, 10});
  // Disposal method 2 is set on the first frame; the opaque second frame covers the same 4 x 1
  // area.
  first.ControlExtension()->SetDisposalMethod(2);
  TGIFSubImage& second = AppendFrame(image, {4, 1, {0, 1, 1, 0}, kFourColours, 10});
  // The transparent flag refers to an index no pixel uses, so cleanup removes it.
  testing::MakeTransparent(second, 3);  // no pixel is 3
  Optimize(image, foCleanup);
  EXPECT_FALSE(second.HasTransparency());
  EXPECT_EQ(first.ControlExtension()->DisposalMethod(), 0);
}

TEST(OptimizeFrames, StepsOnlyRunWhenAsked) {
  TGIFImage image;
  AppendFrame(image, {4, 1, {0, 1, 2, 3}, kFourColours, 10});
  AppendFrame(image, {4, 1, {0, 1, 2, 3}, kFourColours, 10});
  // With merging alone the identical frame is not deleted; compare the first test, where all steps
  // leave one frame.
  Optimize(image, foMerge);
  ASSERT_EQ(image.Frames().Count(), 2);  // transparent but not cropped away
  EXPECT_TRUE(image.Frames()[1].HasTransparency());
  EXPECT_EQ(image.Frames()[1].LocalColors().Count(), 5);  // black appended, no longer sorted
  EXPECT_FALSE(image.Frames()[1].LocalColors().Sorted());
}

TEST(OptimizeFrames, CustomReductionWithoutCleanupIsRefused) {
  TGIFImage image;
  AppendFrame(image, {4, 1, {0, 1, 2, 3}, kFourColours, 10});
  try {
    // palCustom with colour reduction but without cleanup is rejected with a GIFException.
    image.OptimizeFrames(foReduceColors, palCustom, dfNone, 8);
    FAIL() << "no error";
  } catch (const GIFException& error) {
    EXPECT_STREQ(error.what(), "Invalid reduction method");
  }
  // Adding the cleanup flag makes the same request valid.
  EXPECT_NO_THROW(image.OptimizeFrames(foReduceColors | foCleanup, palCustom, dfNone, 8));
  TGIFImage empty;
  // An image with no frames is accepted with the same flags that throw above.
  EXPECT_NO_THROW(empty.OptimizeFrames(foReduceColors, palCustom, dfNone, 8));
}

TEST(OptimizeFrames, ReportsOptimizingProgress) {
  TGIFImage image;
  std::vector<std::pair<TProgressStage, int>> stages;
  image.OnProgress = [&](const TGIFImage&, TProgressStage stage, int percent, const std::string& message) {
    // Only reports carrying this message are kept, so other messages the handler receives don't
    // affect the checks.
    if (message == "Optimizing...") stages.push_back({stage, percent});
  };
  AppendFrame(image, {4, 1, {0, 1, 2, 3}, kFourColours, 10});
  AppendFrame(image, {4, 1, {0, 1, 2, 2}, kFourColours, 10});
  Optimize(image);
  // At least a start report, one intermediate report and the end report.
  ASSERT_GE(stages.size(), 3u);
  EXPECT_EQ(stages.front().first, TProgressStage::psStarting);
  EXPECT_EQ(stages.back(), (std::pair{TProgressStage::psEnding, 100}));
  for (const auto& [stage, percent] : stages) EXPECT_LE(percent, 100);
}

}  // namespace
}  // namespace gleam::gif

/*
 * Tests of two single-frame steps. MergeWithPrevious turns a pixel transparent when its colour
 * matches the previous frame's pixel under it, and it adds a black transparent entry when the
 * frame has none. CropTransparentBorder shrinks a frame to its opaque pixels, or clears it when
 * none are left. Each test places frames on the screen through FrameDef's left and top.
 */
#include <gtest/gtest.h>

#include "tests/gif/optimize_test_documents.h"

namespace gleam::gif {
namespace {

using testing::AppendFrame;

// The tables are built from these colours in different orders, so that equal colours get different
// indices.
constexpr imaging::Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};

TEST(OptimizeMerge, EqualColoursOfDifferentTablesBecomeANewBlackTransparentEntry) {
  TGIFImage image;
  TGIFSubImage& previous = AppendFrame(image, {4, 1, {0, 1, 0, 1}, {kRed, kGreen}, 10});
  // Overlaps the previous frame at columns 2..3 only; index 1 is red here.
  TGIFSubImage& frame = AppendFrame(image, {3, 1, {1, 0, 1}, {kGreen, kRed}, 10, 2, 0});
  // Screen column 2 is red in both frames and column 3 green in both, so both become transparent;
  // column 4 lies outside the previous frame and keeps index 1.
  frame.MergeWithPrevious(&previous);
  ASSERT_TRUE(frame.HasTransparency());
  // Black is appended as entry 2 and serves as the transparent index.
  EXPECT_EQ(frame.LocalColors().ToPalette(), (imaging::Palette{kGreen, kRed, kBlack}));
  EXPECT_EQ(frame.ControlExtension()->TransparentIndex(), 2);
  EXPECT_EQ(frame.Indices(), (std::vector<std::uint8_t>{2, 2, 1}));
  // No frame bitmap is expected to be held after the merge.
  EXPECT_EQ(frame.FrameBitmap(), nullptr);
}

TEST(OptimizeMerge, SharedGlobalTableComparesIndicesAndReusesTheTransparentIndex) {
  TGIFImage image;
  image.GlobalColors().Assign({kRed, kGreen, kBlue});
  // This frame, at top 5, only supplies a transparent index for the shared global table.
  TGIFSubImage& other = AppendFrame(image, {1, 1, {0}, {}, 10, 0, 5});
  AppendFrame(image, {3, 1, {0, 1, 2}, {}, 10});
  TGIFSubImage& previous = image.Frames()[1];
  TGIFSubImage& frame = AppendFrame(image, {3, 1, {0, 2, 2}, {}, -1});  // no control extension yet
  // Index 2 becomes transparent on the other frame after all three frames exist.
  testing::MakeTransparent(other, 2);

  // The frame has no control extension, so the merge must create one to carry the transparency.
  frame.MergeWithPrevious(&previous);
  ASSERT_NE(frame.ControlExtension(), nullptr);
  EXPECT_TRUE(frame.ControlExtension()->TransparentColorFlag());
  EXPECT_EQ(frame.ControlExtension()->TransparentIndex(), 2);  // taken from the other frame
  EXPECT_EQ(frame.Indices(), (std::vector<std::uint8_t>{2, 2, 2}));
  // The shared table gains no entry, because an existing transparent index is reused.
  EXPECT_EQ(image.GlobalColors().Count(), 3);
}

TEST(OptimizeMerge, NothingHappensInTheExcludedCases) {
  TGIFImage image;
  TGIFSubImage& previous = AppendFrame(image, {2, 1, {0, 1}, {kRed, kGreen}, 10});
  // At (5, 5) this frame does not overlap the 2 x 1 previous frame at the origin.
  TGIFSubImage& apart = AppendFrame(image, {2, 1, {0, 1}, {kRed, kGreen}, 10, 5, 5});
  apart.MergeWithPrevious(&previous);  // no overlap
  EXPECT_FALSE(apart.HasTransparency());
  // A null previous frame is accepted and changes nothing.
  apart.MergeWithPrevious(nullptr);
  EXPECT_FALSE(apart.HasTransparency());

  TGIFSubImage& same = AppendFrame(image, {2, 1, {0, 1}, {kRed, kGreen}, 10});
  // Disposal method 2 on the previous frame stops the merge.
  previous.ControlExtension()->SetDisposalMethod(2);
  same.MergeWithPrevious(&previous);
  EXPECT_FALSE(same.HasTransparency());
  // Disposal method 1 lets the identical frame merge with it.
  previous.ControlExtension()->SetDisposalMethod(1);
  same.MergeWithPrevious(&previous);
  EXPECT_TRUE(same.HasTransparency());
}

TEST(OptimizeMerge, TransparentPixelsOfEitherFrameAreSkipped) {
  TGIFImage image;
  TGIFSubImage& previous = AppendFrame(image, {3, 1, {0, 1, 2}, {kRed, kGreen, kBlue}, 10});
  testing::MakeTransparent(previous, 2);
  TGIFSubImage& frame = AppendFrame(image, {3, 1, {2, 1, 2}, {kBlue, kGreen, kRed}, 10});
  testing::MakeTransparent(frame, 0);
  frame.MergeWithPrevious(&previous);
  // Column 0: red vs red -> transparent; column 1: green vs green; column 2: previous transparent.
  EXPECT_EQ(frame.Indices(), (std::vector<std::uint8_t>{0, 0, 2}));
  // The frame's own transparent index 0 is reused, so its table keeps three entries.
  EXPECT_EQ(frame.LocalColors().Count(), 3);
}

TEST(OptimizeCrop, FullyTransparentFrameIsClearedCompletely) {
  TGIFImage image;
  TGIFSubImage& frame = AppendFrame(image, {3, 2, std::vector<std::uint8_t>(6, 1), {kRed, kGreen}, 10});
  testing::MakeTransparent(frame, 1);
  frame.CropTransparentBorder();
  // All six pixels use the transparent index, so nothing opaque is left and the frame is cleared.
  EXPECT_TRUE(frame.Empty());
  EXPECT_TRUE(frame.FrameExtensions().Empty());
  EXPECT_TRUE(frame.LocalColors().Empty());
  EXPECT_EQ(frame.Width(), 0);
}

TEST(OptimizeCrop, BorderIsFoundOnBothSidesAndRowsWithinTheColumns) {
  TGIFImage image;
  // 5 x 4, transparent 0; opaque pixels at (1,1) and (3,2).
  std::vector<std::uint8_t> pixels(20, 0);
  pixels[1 * 5 + 1] = 1;
  pixels[2 * 5 + 3] = 1;
  TGIFSubImage& frame = AppendFrame(image, {5, 4, pixels, {kRed, kGreen}, 10, 7, 9});
  testing::MakeTransparent(frame, 0);
  frame.CropTransparentBorder();
  // The opaque pixels span columns 1..3 and rows 1..2, so left 7 + 1 = 8, top 9 + 1 = 10, 3 wide
  // and 2 high.
  EXPECT_EQ(frame.Left(), 8);
  EXPECT_EQ(frame.Top(), 10);
  EXPECT_EQ(frame.Width(), 3);
  EXPECT_EQ(frame.Height(), 2);
  // Row 1 of the crop holds 1,0,0 and row 2 holds 0,0,1.
  EXPECT_EQ(frame.Indices(), (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 1}));
}

}  // namespace
}  // namespace gleam::gif

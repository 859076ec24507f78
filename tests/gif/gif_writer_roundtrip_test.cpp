// Every file the writer produces must decode with giflib to exactly the frames put in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/gif/gif_image.h"
#include "tests/gif/gif_test_frames.h"
#include "tests/gif/giflib_reader.h"
#include "tests/gif/index_patterns.h"

namespace gleam::gif {
namespace {

using testing::AddIndexedFrame;
using testing::DistinctPalette;

// Chooses between the RandomIndices and CartoonIndices helpers for a case.
enum class Pattern { kNoise, kCartoon };

// Encoding defaults to LZW; three cases ask for run-length instead.
struct RoundTripCase {
  int width;
  int height;
  int colors;
  Pattern pattern;
  TGIFEncoding encoding = encLZW;
};

// Builds the label for SCOPED_TRACE, such as "7x3 colours 5 noise lzw".
std::string Describe(const RoundTripCase& c) {
  return std::to_string(c.width) + "x" + std::to_string(c.height) + " colours " + std::to_string(c.colors) +
         (c.pattern == Pattern::kNoise ? " noise" : " cartoon") + (c.encoding == encLZW ? " lzw" : " rle");
}

TEST(GifWriterRoundTrip, SingleFramesDecodeToTheIndicesPutIn) {
  // Sizes run from 1x1 to 1000x1000 and colour counts from 2 to 256, many of them not powers of
  // two, so table padding is covered.
  std::vector<RoundTripCase> cases = {
      {1, 1, 2, Pattern::kNoise},        {2, 1, 3, Pattern::kNoise},         {1, 2, 4, Pattern::kNoise},
      {7, 3, 5, Pattern::kNoise},        {16, 16, 16, Pattern::kNoise},      {100, 37, 17, Pattern::kNoise},
      {255, 1, 32, Pattern::kNoise},     {1, 300, 64, Pattern::kNoise},      {64, 64, 128, Pattern::kNoise},
      {256, 256, 256, Pattern::kNoise},  {300, 200, 216, Pattern::kCartoon}, {640, 480, 2, Pattern::kCartoon},
      {550, 400, 216, Pattern::kCartoon}, {333, 333, 7, Pattern::kNoise},    {1000, 1000, 256, Pattern::kNoise},
      {1000, 1000, 216, Pattern::kCartoon}, {500, 500, 2, Pattern::kNoise},  {1000, 37, 129, Pattern::kNoise},
      {40, 30, 2, Pattern::kNoise, encRunLength}, {60, 50, 16, Pattern::kNoise, encRunLength},
      {200, 100, 256, Pattern::kCartoon, encRunLength}};
  // Each case gets the next seed, so the cases differ while every run repeats the same data.
  std::uint32_t seed = 1;
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(Describe(c));
    const std::vector<std::uint8_t> indices = c.pattern == Pattern::kNoise
                                                  ? testing::RandomIndices(c.width, c.height, c.colors, seed++)
                                                  : testing::CartoonIndices(c.width, c.height, c.colors, seed++);
    TGIFImage image;
    image.Encoding = c.encoding;
    const imaging::Palette palette = DistinctPalette(c.colors);
    AddIndexedFrame(image, c.width, c.height, palette, indices);
    const testing::DecodedGif decoded = testing::DecodeWithGiflib(testing::Save(image));
    ASSERT_EQ(decoded.frames.size(), 1u);
    EXPECT_EQ(decoded.screen_width, c.width);
    EXPECT_EQ(decoded.screen_height, c.height);
    EXPECT_EQ(decoded.frames[0].width, c.width);
    EXPECT_EQ(decoded.frames[0].height, c.height);
    EXPECT_TRUE(decoded.frames[0].indices == indices) << "decoded indices differ";
    imaging::Palette written = decoded.frames[0].local_colors;
    // The writer pads the table to a power of two, so it is trimmed to the palette size before
    // comparing.
    ASSERT_GE(written.size(), palette.size());
    written.resize(palette.size());
    EXPECT_EQ(written, palette);
  }
}

// Six frames share a sorted 216-colour global table, which pads to 256, at growing sizes and
// offsets (3i, 2i). Each has a control block, odd ones with transparent index 215, and only the
// first has a loop block. A seventh frame carries its own 5-colour table, padded to 8.
TEST(GifWriterRoundTrip, AnimationWithGlobalTableExtensionsAndPositions) {
  TGIFImage image;
  image.GlobalColors().Assign(DistinctPalette(216));
  image.GlobalColors().SetSorted(true);
  std::vector<std::vector<std::uint8_t>> put_in;
  for (int i = 0; i < 6; ++i) {
    const int width = 40 + 10 * i, height = 30 + 5 * i;
    put_in.push_back(testing::CartoonIndices(width, height, 216, 100 + i));
    TGIFSubImage& frame = AddIndexedFrame(image, width, height, {}, put_in.back(), 3 * i, 2 * i);
    if (i == 0) frame.FrameExtensions().Add(std::make_unique<TGIFAppExtNSLoop>(frame));
    auto& control = frame.FrameExtensions().Add(std::make_unique<TGIFGraphicControlExtension>(frame));
    control.SetDelayHundredths(static_cast<std::uint16_t>(5 + i));
    if (i % 2 == 1) {
      control.SetTransparentIndex(215);
      control.SetTransparentColorFlag(true);
    }
  }
  // A frame with its own table among frames that use the global one.
  put_in.push_back(testing::RandomIndices(17, 9, 5, 42));
  AddIndexedFrame(image, 17, 9, DistinctPalette(5), put_in.back(), 1, 1);

  const std::string file = testing::Save(image);
  EXPECT_EQ(file.substr(0, 6), "GIF89a");
  const testing::DecodedGif decoded = testing::DecodeWithGiflib(file);
  // The screen is compared with the size the document grew to while frames were added.
  EXPECT_EQ(decoded.screen_width, image.Width());
  EXPECT_EQ(decoded.screen_height, image.Height());
  EXPECT_EQ(decoded.global_colors.size(), 256u);
  ASSERT_EQ(decoded.frames.size(), put_in.size());
  for (std::size_t i = 0; i < put_in.size(); ++i) {
    SCOPED_TRACE(i);
    const TGIFSubImage& frame = image.Frames()[static_cast<int>(i)];
    EXPECT_EQ(decoded.frames[i].left, frame.Left());
    EXPECT_EQ(decoded.frames[i].top, frame.Top());
    EXPECT_TRUE(decoded.frames[i].indices == put_in[i]);
  }
  // Frame 0 keeps its two extensions in the order they were added, loop first.
  ASSERT_EQ(decoded.frames[0].extensions.size(), 2u);
  EXPECT_EQ(decoded.frames[0].extensions[0].function, 0xFF);
  EXPECT_EQ(decoded.frames[0].extensions[0].blocks[0], "NETSCAPE2.0");
  // Frame 1's control block holds packed 0x01 for transparency, delay 6 (5 + 1) as 06 00, and
  // index 215 as 0xD7.
  EXPECT_EQ(decoded.frames[1].extensions[0].blocks[0], std::string("\x01\x06\x00\xD7", 4));
  EXPECT_EQ(decoded.frames[6].local_colors.size(), 8u);
}

TEST(GifWriterRoundTrip, InterlacedFramesAreWrittenInPassOrder) {
  // Heights below and past multiples of 8 change which interlace passes hold rows.
  for (const int height : {1, 2, 3, 5, 8, 9, 17, 33}) {
    SCOPED_TRACE(height);
    TGIFImage image;
    image.GlobalColors().Assign(DistinctPalette(16));
    const std::vector<std::uint8_t> indices = testing::RandomIndices(11, height, 16, height);
    TGIFSubImage& frame = AddIndexedFrame(image, 11, height, {}, indices);
    // 0x40 is the interlace bit of the descriptor's packed byte.
    frame.SetPackedFields(0x40);
    const testing::DecodedGif decoded = testing::DecodeWithGiflib(testing::Save(image));
    EXPECT_TRUE(decoded.frames[0].interlaced);
    // Indices must decode in the row order they were given.
    EXPECT_TRUE(decoded.frames[0].indices == indices);
  }
}

}  // namespace
}  // namespace gleam::gif

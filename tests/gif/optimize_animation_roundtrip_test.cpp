// Whole animations through reduction, the optimizer, the shared table and the writer,
// decoded by giflib and composited frame over frame.

#include <gtest/gtest.h>

#include <numeric>
#include <sstream>

#include "converter/gif/gif_image.h"
#include "converter/gif/reduce_to_palette.h"
#include "tests/gif/giflib_reader.h"
#include "tests/gif/reduce_test_pictures.h"

namespace gleam::gif {
namespace {

constexpr int kWidth = 60;
constexpr int kHeight = 40;
constexpr int kFrames = 30;
// The optimizer drops picture 10 and adds its delay to the frame before it.
constexpr int kRepeated = 10;  // picture 10 repeats picture 9
constexpr std::uint16_t kDelay = 7;

// `share` means one global table is expected and no frame has a local one.
struct QualityPath {
  const char* name;
  TPaletteMethod method;
  TDiffusionMode diffusion;
  bool share;
  // Without diffusion only the moving shapes change; a dithered or per-frame palette
  // picture changes all over and its frames keep their full size.
  bool every_frame_cropped;
};

std::vector<imaging::Bitmap> Pictures() {
  std::vector<imaging::Bitmap> pictures;
  for (int i = 0; i < kFrames; ++i)
    pictures.push_back(testing::MovingShapesFrame(kWidth, kHeight, i == kRepeated ? i - 1 : i));
  return pictures;
}

// Every frame gets a graphic control extension with kDelay, and the first frame also gets the loop
// extension; frames are optimized before the table is shared.
std::string Encode(const QualityPath& path, const std::vector<imaging::Bitmap>& pictures) {
  TGIFImage image;
  image.PaletteMethod = path.method;
  image.DiffusionMode = path.diffusion;
  image.PaletteBits = 8;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    TGIFSubImage& frame = image.Frames()[image.AddFrame(pictures[i])];
    if (i == 0) frame.FrameExtensions().Add(std::make_unique<TGIFAppExtNSLoop>(frame));
    frame.FrameExtensions()
        .Add(std::make_unique<TGIFGraphicControlExtension>(frame))
        .SetDelayHundredths(kDelay);
  }
  image.OptimizeFrames(31, palNone, dfNone, 8);
  if (path.share) image.ShareColorMap();
  std::ostringstream stream;
  image.SaveToStream(stream);
  return stream.str();
}

struct Control {
  int delay = 0;
  int transparent = -1;
};

// Uses the first graphic control block (label 0xF9) with at least 4 bytes: bytes 1 and 2 are the
// little-endian delay, and bit 0 of byte 0 makes byte 3 the transparent index. For example, {0x01,
// 0x0E, 0x00, 0x05} gives delay 14 and transparent index 5.
Control ControlOf(const testing::DecodedFrame& frame) {
  for (const auto& extension : frame.extensions) {
    if (extension.function != 0xF9 || extension.blocks.empty() || extension.blocks[0].size() < 4) continue;
    const auto& data = extension.blocks[0];
    const auto byte = [&](int i) { return static_cast<std::uint8_t>(data[i]); };
    return {byte(1) | (byte(2) << 8), (byte(0) & 1) ? byte(3) : -1};
  }
  return {};
}

TEST(OptimizeAnimationRoundTrip, EveryQualityPathDecodesToTheReducedFramesInOrder) {
  const std::vector<imaging::Bitmap> pictures = Pictures();
  for (const QualityPath& path :
       {QualityPath{"web cube", palWebCube, dfNone, true, true},
        QualityPath{"web cube, Floyd-Steinberg", palWebCube, dfFloydSteinberg, true, false},
        QualityPath{"octree", palOctree, dfNone, false, false}}) {
    SCOPED_TRACE(path.name);
    const testing::DecodedGif decoded = testing::DecodeWithGiflib(Encode(path, pictures));
    ASSERT_EQ(decoded.screen_width, kWidth);
    ASSERT_EQ(decoded.screen_height, kHeight);
    // Decoding yields 29 frames for 30 pictures.
    ASSERT_EQ(decoded.frames.size(), static_cast<std::size_t>(kFrames - 1));  // the repeat is gone
    EXPECT_EQ(path.share, !decoded.global_colors.empty());

    // The canvas persists across frames, so transparent or cropped-away pixels keep the colour
    // drawn by earlier frames, as a viewer would composite them.
    imaging::Bitmap canvas(kWidth, kHeight);
    int total_delay = 0;
    for (std::size_t j = 0; j < decoded.frames.size(); ++j) {
      const testing::DecodedFrame& frame = decoded.frames[j];
      const imaging::Palette& table = frame.local_colors.empty() ? decoded.global_colors : frame.local_colors;
      EXPECT_EQ(path.share, frame.local_colors.empty());
      const Control control = ControlOf(frame);
      total_delay += control.delay;
      for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
          const int index = frame.indices[static_cast<std::size_t>(y) * frame.width + x];
          if (index == control.transparent) continue;
          ASSERT_LT(static_cast<std::size_t>(index), table.size());
          canvas.set_pixel(frame.left + x, frame.top + y, table[index]);
        }
      }
      // Decoded frames after the dropped repeat shift by one: j = 9 shows picture 9, and j = 10
      // shows picture 11.
      const int picture = static_cast<int>(j) < kRepeated ? static_cast<int>(j) : static_cast<int>(j) + 1;
      const imaging::Bitmap expected =
          imaging::ToBgr24(ReduceToPalette(pictures[picture], path.method, path.diffusion, 8));
      ASSERT_EQ(canvas, expected) << "frame " << j;
      // Frame 9 stands for pictures 9 and 10, so its delay is 14.
      if (j + 1 == kRepeated) {
        EXPECT_EQ(control.delay, 2 * kDelay);
      }
      if (j > 0 && path.every_frame_cropped) {
        EXPECT_NE(control.transparent, -1) << "frame " << j << " repeats part of its predecessor";
        EXPECT_LT(frame.width * frame.height, kWidth * kHeight) << "frame " << j << " is cropped";
      }
    }
    // Merging delays keeps the total at 30 * 7 = 210.
    EXPECT_EQ(total_delay, kFrames * kDelay);
  }
}

}  // namespace
}  // namespace gleam::gif

// Random animations: what a viewer shows, and for how long, is the same before and after
// OptimizeFrames and ShareColorMap.

#include <gtest/gtest.h>

#include <random>

#include "tests/gif/optimize_test_documents.h"

namespace gleam::gif {
namespace {

using testing::AppendFrame;

constexpr int kWidth = 12;
constexpr int kHeight = 9;

struct Shown {
  imaging::Bitmap picture;
  int delay;
};

// The pictures on screen with their times; a frame that changes nothing extends the time of
// the picture before it.
std::vector<Shown> Timeline(const TGIFImage& image) {
  std::vector<Shown> shown;
  imaging::Bitmap canvas(image.Width(), image.Height());
  for (const auto& frame : image.Frames()) {
    const TGIFColorMap& table = frame->ActiveColorMap();
    const int transparent = frame->HasTransparency() ? frame->ControlExtension()->TransparentIndex() : -1;
    for (int y = 0; y < frame->Height(); ++y) {
      for (int x = 0; x < frame->Width(); ++x) {
        const int index = frame->Indices()[static_cast<std::size_t>(y) * frame->Width() + x];
        if (index != transparent) canvas.set_pixel(frame->Left() + x, frame->Top() + y, table.Colors(index));
      }
    }
    const int delay = frame->ControlExtension() != nullptr ? frame->ControlExtension()->DelayHundredths() : 0;
    if (!shown.empty() && shown.back().picture == canvas) {
      shown.back().delay += delay;
    } else {
      shown.push_back({canvas, delay});
    }
  }
  return shown;
}

void AddRandomAnimation(TGIFImage& image, std::mt19937& random) {
  const imaging::Palette colours{{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}, {200, 100, 50}};
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  std::vector<std::uint8_t> picture(kWidth * kHeight);  // indices into `colours`
  for (auto& pixel : picture) pixel = static_cast<std::uint8_t>(pick(0, 5));
  const int frames = pick(2, 8);
  for (int f = 0; f < frames; ++f) {
    if (f > 0 && pick(0, 3) > 0) {  // change a random block, or nothing at all
      const int x0 = pick(0, kWidth - 1), y0 = pick(0, kHeight - 1);
      const int x1 = pick(x0, kWidth - 1), y1 = pick(y0, kHeight - 1);
      for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) picture[y * kWidth + x] = static_cast<std::uint8_t>(pick(0, 5));
      }
    }
    // Each frame its own table: the colours in a random order.
    std::vector<int> order{0, 1, 2, 3, 4, 5};
    std::shuffle(order.begin(), order.end(), random);
    imaging::Palette table;
    std::vector<int> position(6);
    for (int k = 0; k < 6; ++k) {
      table.push_back(colours[order[k]]);
      position[order[k]] = k;
    }
    std::vector<std::uint8_t> indices(picture.size());
    for (std::size_t i = 0; i < picture.size(); ++i)
      indices[i] = static_cast<std::uint8_t>(position[picture[i]]);
    TGIFSubImage& frame = AppendFrame(image, {kWidth, kHeight, indices, table, pick(1, 50)});
    if (f == 0) frame.FrameExtensions().Add(std::make_unique<TGIFAppExtNSLoop>(frame));
  }
}

TEST(OptimizeTimeline, ViewerSeesTheSamePicturesForTheSameTimes) {
  std::mt19937 random(20261216);
  for (int round = 0; round < 300; ++round) {
    TGIFImage image;
    AddRandomAnimation(image, random);
    const std::vector<Shown> before = Timeline(image);
    image.OptimizeFrames(31, palNone, dfNone, 8);
    const bool share = round % 2 == 0;
    if (share) image.ShareColorMap();
    const std::vector<Shown> after = Timeline(image);
    ASSERT_EQ(after.size(), before.size()) << "round " << round;
    for (std::size_t k = 0; k < before.size(); ++k) {
      ASSERT_EQ(after[k].picture, before[k].picture) << "round " << round << ", picture " << k;
      // A single picture left is a still image: its delay is dropped with its control extension.
      if (image.Frames().Count() > 1) {
        EXPECT_EQ(after[k].delay, before[k].delay) << "round " << round;
      }
    }
    if (share) {
      for (const auto& frame : image.Frames()) EXPECT_TRUE(frame->LocalColors().Empty());
    }
  }
}

}  // namespace
}  // namespace gleam::gif

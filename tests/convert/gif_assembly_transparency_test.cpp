// A transparent animated GIF, read back by FFmpeg's decoder, shows every picture's alpha and
// colours at its time: pixels that turn clear, frames wholly clear, repeated frames and
// pictures of more than 256 colours, with each quality that keeps transparency.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/convert/convert_error.h"
#include "converter/convert/gif_assembly.h"
#include "converter/gif/frame_workers.h"
#include "tests/support/animation_decoders.h"

namespace gleam::convert {
namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 30;

class TenthOfASecond : public GifFrameChoices {
 public:
  std::string ani_delay_text() const override { return delay_; }
  void set_ani_delay_text(const std::string& text) override { delay_ = text; }
  bool cycle() const override { return true; }

 private:
  std::string delay_ = "0.1";
};

struct Picture {
  imaging::Bitmap colour{kWidth, kHeight};
  std::vector<std::uint8_t> alpha = std::vector<std::uint8_t>(kWidth * kHeight, 0);

  void Fill(int left, int top, int right, int bottom, imaging::Rgb rgb, std::uint8_t a = 255) {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        colour.set_pixel(x, y, rgb);
        alpha[static_cast<std::size_t>(y * kWidth + x)] = a;
      }
  }
};

// Clear; a red square; the square moved (its old place turns clear); a blue square added;
// the same again; a green one added; a picture of many colours with a clear hole where the
// red square was; clear again; a green bar whose edge columns sit just below and at the
// opacity threshold.
std::vector<Picture> Pictures() {
  std::vector<Picture> pictures(9);
  pictures[1].Fill(5, 5, 15, 15, {255, 0, 0});
  pictures[2].Fill(20, 5, 30, 15, {255, 0, 0});
  pictures[3] = pictures[2];
  pictures[3].Fill(5, 18, 12, 26, {0, 0, 255});
  pictures[4] = pictures[3];
  pictures[5] = pictures[4];
  pictures[5].Fill(30, 20, 35, 25, {0, 255, 0});
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      pictures[6].Fill(x, y, x + 1, y + 1,
                       {static_cast<std::uint8_t>(6 * x), static_cast<std::uint8_t>(8 * y),
                        static_cast<std::uint8_t>(3 * x + 4 * y)});
  pictures[6].Fill(20, 5, 30, 15, {0, 0, 0}, 0);
  pictures[8].Fill(2, 10, 38, 20, {0, 255, 0});
  pictures[8].Fill(2, 10, 3, 20, {0, 255, 0}, 127);
  pictures[8].Fill(37, 10, 38, 20, {0, 255, 0}, 128);
  return pictures;
}

struct TransparencyCase {
  const char* name;
  GifQuality quality;
  int workers;
};

class GifTransparency : public testing::TestWithParam<TransparencyCase> {};

TEST_P(GifTransparency, EveryPictureShowsItsAlphaAndColours) {
  const TransparencyCase& c = GetParam();
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / (std::string("gleam_gif_transparency_") + c.name + ".gif");
  const std::vector<Picture> pictures = Pictures();
  gif::SetFrameWorkerCount(c.workers);
  {
    AnimatedGifAssembly gif(c.quality, kWidth, kHeight, true);
    TenthOfASecond choices;
    for (const Picture& picture : pictures) gif.AddPictureOverlapped(picture.colour, choices, picture.alpha);
    ASSERT_TRUE(gif.Finish(file.string(), choices));
  }
  gif::SetFrameWorkerCount(0);
  const test_support::DecodedGif decoded = test_support::DecodeGifWithFfmpeg(file.string());
  if (!std::getenv("KEEP")) std::filesystem::remove(file);
  ASSERT_EQ(decoded.width, kWidth);
  ASSERT_FALSE(decoded.frames.empty());
  EXPECT_LT(decoded.frames.size(), pictures.size());  // the repeated picture is no frame of its own
  for (std::size_t k = 0; k < pictures.size(); ++k) {
    // The frame on screen while picture k should show.
    const test_support::DecodedGifFrame* shown = nullptr;
    for (const auto& frame : decoded.frames)
      if (frame.start_ms <= static_cast<int>(k) * 100) shown = &frame;
    ASSERT_NE(shown, nullptr) << "picture " << k;
    const bool many_colours = k == 6;
    int wrong_alpha = 0, worst = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const std::size_t i = static_cast<std::size_t>(y * kWidth + x);
        const bool opaque = pictures[k].alpha[i] >= 128;
        const std::uint8_t* got = &shown->rgba[4 * i];
        wrong_alpha += (got[3] == 255) != opaque;
        if (!opaque) continue;
        const imaging::Rgb want = pictures[k].colour.pixel(x, y);
        worst = std::max(
            {worst, std::abs(got[0] - want.r), std::abs(got[1] - want.g), std::abs(got[2] - want.b)});
      }
    EXPECT_EQ(wrong_alpha, 0) << "picture " << k;
    EXPECT_LE(worst, many_colours ? 80 : 0) << "picture " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Qualities, GifTransparency,
                         testing::Values(TransparencyCase{"General", GifQuality::General, 1},
                                         TransparencyCase{"GoodOverlapped", GifQuality::Good, 2},
                                         TransparencyCase{"Best", GifQuality::Best, 2}),
                         [](const auto& info) { return info.param.name; });

TEST(GifTransparency, FineQualityRefusesIt) {
  EXPECT_THROW(AnimatedGifAssembly(GifQuality::Fine, kWidth, kHeight, true), ConvertError);
}

}  // namespace
}  // namespace gleam::convert

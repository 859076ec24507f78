// The animated GIF of a run comes out byte for byte the same whether its frames are
// reduced, optimized and encoded on one thread or on several.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "converter/convert/gif_assembly.h"
#include "converter/gif/frame_workers.h"

namespace gleam::convert {
namespace {

class FixedChoices : public GifFrameChoices {
 public:
  std::string ani_delay_text() const override { return delay_; }
  void set_ani_delay_text(const std::string& text) override { delay_ = text; }
  bool cycle() const override { return true; }

 private:
  std::string delay_ = "0.07";
};

// Smooth colour fields (more than 256 colours, so "Best" needs its shared palette) with a
// square that moves and frames that repeat, so the optimizer merges, crops and drops.
imaging::Bitmap Picture(int number) {
  constexpr int kWidth = 61;
  constexpr int kHeight = 43;
  const int step = number % 6 == 5 ? number - 1 : number;
  imaging::Bitmap picture(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t* pixel = picture.row(y) + 3 * x;
      pixel[0] = static_cast<std::uint8_t>(128 + 120 * std::sin((x + 2 * step) / 9.0));
      pixel[1] = static_cast<std::uint8_t>(128 + 120 * std::sin(y / 7.0));
      pixel[2] = static_cast<std::uint8_t>(4 * x + step);
      if (std::abs(x - 3 * step % kWidth) < 6 && std::abs(y - 20) < 6) pixel[0] = pixel[1] = pixel[2] = 250;
    }
  }
  return picture;
}

enum class Adding { kPrepared, kOverlapped };

std::string Encode(GifQuality quality, int workers, const std::filesystem::path& file,
                   Adding adding = Adding::kPrepared) {
  gif::SetFrameWorkerCount(workers);
  AnimatedGifAssembly gif(quality, 61, 43);
  FixedChoices choices;
  for (int number = 0; number < 30; ++number) {
    if (adding == Adding::kOverlapped) {
      gif.AddPictureOverlapped(Picture(number), choices);
      EXPECT_EQ(gif.picture_count(), number + 1);  // a picture still being reduced counts
    } else {
      gif.AddPicture(gif.PrepareFrame(Picture(number)), choices);
    }
  }
  EXPECT_TRUE(gif.Finish(file.string(), choices));
  gif::SetFrameWorkerCount(0);
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(GifAssemblyThreads, SameFileForEveryQualityWithOneOrSeveralThreads) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "gleam_gif_assembly_threads";
  std::filesystem::create_directories(folder);
  for (GifQuality quality : {GifQuality::General, GifQuality::Good, GifQuality::Best, GifQuality::Fine}) {
    SCOPED_TRACE(static_cast<int>(quality));
    const std::string one = Encode(quality, 1, folder / "one.gif");
    ASSERT_GT(one.size(), 1000u);
    EXPECT_EQ(Encode(quality, 2, folder / "two.gif"), one);
    EXPECT_EQ(Encode(quality, 5, folder / "five.gif"), one);
    EXPECT_EQ(Encode(quality, 2, folder / "overlapped.gif", Adding::kOverlapped), one);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace gleam::convert

#include "converter/gif/fine_gif_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "converter/gif/fine_frame_mapping.h"
#include "converter/gif/frame_workers.h"
#include "converter/gif/gif_exception.h"
#include "converter/gif/shown_frame.h"
#include "tests/gif/giflib_reader.h"

namespace gleam::gif {
namespace {

using testing::DecodedGif;
using testing::DecodeWithGiflib;

using PictureMaker = std::function<imaging::Rgb(int frame, int x, int y)>;

std::vector<imaging::Bitmap> Pictures(int count, int width, int height, const PictureMaker& colour_at) {
  std::vector<imaging::Bitmap> pictures;
  for (int frame = 0; frame < count; ++frame) {
    imaging::Bitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const imaging::Rgb colour = colour_at(frame, x, y);
        std::uint8_t* pixel = picture.row(y) + x * 3;
        pixel[0] = colour.b;
        pixel[1] = colour.g;
        pixel[2] = colour.r;
      }
    }
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

std::string Encode(FineGifEncoder& encoder, const std::vector<imaging::Bitmap>& pictures) {
  for (const imaging::Bitmap& picture : pictures) encoder.AddPicture(picture, 10);
  std::ostringstream out;
  encoder.WriteTo(out);
  return out.str();
}

// What a viewer shows for each picture (all added with a delay of 10), as palette indices
// of the global table: frames are drawn over what was shown, leaving their transparent
// pixels alone, and a frame of a delay of 20 stands for two pictures.
std::vector<std::vector<std::uint8_t>> ShownIndices(const DecodedGif& gif) {
  std::vector<std::vector<std::uint8_t>> shown;
  std::vector<std::uint8_t> canvas(static_cast<std::size_t>(gif.screen_width) * gif.screen_height);
  for (const testing::DecodedFrame& frame : gif.frames) {
    int transparent = -1;
    int delay = 0;
    for (const testing::DecodedExtension& extension : frame.extensions) {
      if (extension.function != 0xF9) continue;
      const std::string& block = extension.blocks[0];
      if (block[0] & 1) transparent = static_cast<std::uint8_t>(block[3]);
      delay = static_cast<std::uint8_t>(block[1]) | static_cast<std::uint8_t>(block[2]) << 8;
    }
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const std::uint8_t index = frame.indices[static_cast<std::size_t>(y) * frame.width + x];
        if (index == transparent) continue;
        canvas[static_cast<std::size_t>(frame.top + y) * gif.screen_width + frame.left + x] = index;
      }
    }
    for (int copies = 0; copies < delay / 10; ++copies) shown.push_back(canvas);
  }
  return shown;
}

imaging::Rgb PixelOf(const imaging::Bitmap& picture, int x, int y) {
  const std::uint8_t* pixel = picture.row(y) + x * 3;
  return {pixel[2], pixel[1], pixel[0]};
}

// A smooth diagonal gradient of many colours with a square of `side` pixels moving right.
imaging::Rgb GradientWithSquare(int frame, int x, int y, int side) {
  if (x >= 4 + frame * 3 && x < 4 + frame * 3 + side && y >= 10 && y < 10 + side) return {250, 20, 30};
  return {static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 5),
          static_cast<std::uint8_t>(x + y)};
}

struct ExactCase {
  const char* name;
  int width;
  int height;
  int frames;
  PictureMaker colour_at;
  std::size_t frames_written;  // pictures that change nothing lengthen the frame before
};

TEST(FineGifEncoder, FewColoursComeOutExactly) {
  const ExactCase cases[] = {
      {"one pixel", 1, 1, 3,
       [](int f, int, int) {
         return imaging::Rgb{std::uint8_t(f * 90), 1, 2};
       },
       3},
      {"moving bar over two colours", 20, 9, 5,
       [](int f, int x, int) {
         return x == f * 3 ? imaging::Rgb{255, 255, 255} : imaging::Rgb{0, 0, 90};
       },
       5},
      // 256 colours leave no index for transparency.
      {"256 colours cycling", 16, 16, 4,
       [](int f, int x, int y) {
         const int v = (y * 16 + x + f * 17) % 256;
         return imaging::Rgb{std::uint8_t(v), std::uint8_t(255 - v), std::uint8_t(v / 2)};
       },
       4},
      {"still frames", 7, 5, 3,
       [](int, int x, int y) {
         return imaging::Rgb{std::uint8_t(x * 30), std::uint8_t(y), 0};
       },
       1},
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pictures = Pictures(c.frames, c.width, c.height, c.colour_at);
    FineGifEncoder encoder(c.width, c.height);
    const DecodedGif gif = DecodeWithGiflib(Encode(encoder, pictures));
    EXPECT_EQ(gif.frames.size(), c.frames_written);
    const auto shown = ShownIndices(gif);
    ASSERT_EQ(shown.size(), pictures.size());
    for (std::size_t f = 0; f < pictures.size(); ++f) {
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
          ASSERT_EQ(gif.global_colors[shown[f][static_cast<std::size_t>(y) * c.width + x]],
                    PixelOf(pictures[f], x, y))
              << "frame " << f << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(FineGifEncoder, StillAreasAreNeverRedrawn) {
  constexpr int kWidth = 64;
  constexpr int kHeight = 48;
  constexpr int kSide = 6;
  const auto pictures =
      Pictures(8, kWidth, kHeight, [](int f, int x, int y) { return GradientWithSquare(f, x, y, kSide); });
  FineGifEncoder encoder(kWidth, kHeight);
  const DecodedGif gif = DecodeWithGiflib(Encode(encoder, pictures));
  ASSERT_GT(encoder.palette().size(), 200u);  // many colours: the quantized path
  const auto shown = ShownIndices(gif);
  ASSERT_EQ(gif.frames.size(), shown.size());  // every picture changes something
  for (std::size_t f = 1; f < gif.frames.size(); ++f) {
    SCOPED_TRACE(f);
    const testing::DecodedFrame& frame = gif.frames[f];
    // Only the columns the square left or entered may be drawn.
    const int old_left = 4 + static_cast<int>(f - 1) * 3;
    EXPECT_GE(frame.left, old_left);
    EXPECT_LE(frame.left + frame.width, old_left + 3 + kSide);
    EXPECT_GE(frame.top, 10);
    EXPECT_LE(frame.top + frame.height, 10 + kSide);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const bool under_square = y >= 10 && y < 10 + kSide && x >= 4 && x < 4 + 3 * 8 + kSide;
        const std::size_t i = static_cast<std::size_t>(y) * kWidth + x;
        if (!under_square) {
          ASSERT_EQ(shown[f][i], shown[0][i]) << x << "," << y;
        }
      }
    }
  }
}

// Each frame shows, pixel by pixel, either the freshly mapped index or a colour within the
// tolerance of the picture, however slowly the picture drifts away from what is shown.
TEST(FineGifEncoder, KeptPixelsStayWithinTheTolerance) {
  constexpr int kWidth = 40;
  constexpr int kHeight = 30;
  const auto pictures = Pictures(12, kWidth, kHeight, [](int f, int x, int y) {
    return imaging::Rgb{std::uint8_t(x * 6 + f), std::uint8_t(y * 8 + f), std::uint8_t(100 + (x ^ y) + f)};
  });
  for (float tolerance : {0.0f, 0.01f, 0.03f, 0.08f}) {
    SCOPED_TRACE(tolerance);
    // Shown indices are read against the global palette, so frames keep to it.
    FineGifEncoder encoder(kWidth, kHeight, {tolerance, true, false});
    const DecodedGif gif = DecodeWithGiflib(Encode(encoder, pictures));
    const FineColourMapping mapping(encoder.palette(), false);
    const auto shown = ShownIndices(gif);
    ASSERT_EQ(shown.size(), pictures.size());
    int kept = 0;
    for (std::size_t f = 0; f < pictures.size(); ++f) {
      const auto wanted = mapping.Map(pictures[f].data(), kWidth, kHeight);
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          const std::size_t i = static_cast<std::size_t>(y) * kWidth + x;
          if (shown[f][i] == wanted[i]) continue;
          ++kept;
          const float distance = std::sqrt(
              SquaredDistance(ToOklab(encoder.palette()[shown[f][i]]), ToOklab(PixelOf(pictures[f], x, y))));
          ASSERT_LE(distance, tolerance + 1e-6f) << "frame " << f << " at " << x << "," << y;
        }
      }
    }
    if (tolerance >= 0.03f) {
      EXPECT_GT(kept, 0);  // the case exercises the tolerance
    }
  }
}

// What a viewer shows after each frame, as colours, each frame read through its own table
// when it has one.
std::vector<imaging::Bitmap> ShownPictures(const DecodedGif& gif) {
  std::vector<imaging::Bitmap> shown;
  imaging::Bitmap canvas(gif.screen_width, gif.screen_height);
  for (const testing::DecodedFrame& frame : gif.frames) {
    int transparent = -1;
    for (const testing::DecodedExtension& extension : frame.extensions) {
      if (extension.function == 0xF9 && (extension.blocks[0][0] & 1))
        transparent = static_cast<std::uint8_t>(extension.blocks[0][3]);
    }
    const imaging::Palette& table = frame.local_colors.empty() ? gif.global_colors : frame.local_colors;
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const std::uint8_t index = frame.indices[static_cast<std::size_t>(y) * frame.width + x];
        if (index == transparent) continue;
        std::uint8_t* pixel = canvas.row(frame.top + y) + (frame.left + x) * 3;
        pixel[0] = table[index].b;
        pixel[1] = table[index].g;
        pixel[2] = table[index].r;
      }
    }
    shown.push_back(canvas);
  }
  return shown;
}

// Mean squared error per channel over all pictures (one frame written per picture).
double MeanSquaredError(const std::vector<imaging::Bitmap>& pictures,
                        const std::vector<imaging::Bitmap>& shown) {
  double sum = 0;
  std::size_t count = 0;
  for (std::size_t f = 0; f < pictures.size(); ++f) {
    for (int y = 0; y < pictures[f].height(); ++y) {
      for (int x = 0; x < pictures[f].width() * 3; ++x) {
        const double d = pictures[f].row(y)[x] - shown[f].row(y)[x];
        sum += d * d;
        ++count;
      }
    }
  }
  return sum / static_cast<double>(count);
}

// A gradient of thousands of colours in a different corner of the colour cube each frame,
// so that one palette for all frames fits none; a square in the corner stays still.
imaging::Rgb DriftingField(int frame, int x, int y) {
  if (x < 6 && y < 6) return {10, 200, 10};
  const std::uint8_t across = static_cast<std::uint8_t>(x * 4);
  const std::uint8_t down = static_cast<std::uint8_t>(y * 5);
  const std::uint8_t level = static_cast<std::uint8_t>(frame * 40);
  switch (frame % 3) {
    case 0: return {across, down, level};
    case 1: return {level, across, down};
    default: return {down, level, across};
  }
}

struct LocalPaletteCase {
  const char* name;
  int width;
  int height;
  int frames;
  PictureMaker colour_at;
  bool expect_local;
};

// Frames whose colours the global palette fits poorly carry their own table and come out
// closer to the pictures; frames it fits keep to it. Either way still areas stay untouched
// and the file decodes.
TEST(FineGifEncoder, LocalPalettesWhereTheGlobalOneFitsPoorly) {
  const LocalPaletteCase cases[] = {
      {"colours drifting frame by frame", 64, 48, 6, DriftingField, true},
      {"moving square over a steady gradient", 64, 48, 6,
       [](int f, int x, int y) { return GradientWithSquare(f, x, y, 6); }, false},
  };
  for (const LocalPaletteCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pictures = Pictures(c.frames, c.width, c.height, c.colour_at);
    FineGifEncoder with(c.width, c.height);
    const DecodedGif gif = DecodeWithGiflib(Encode(with, pictures));
    FineGifEncoder without(c.width, c.height, {FineOptions{}.tolerance, true, false});
    const DecodedGif global_only = DecodeWithGiflib(Encode(without, pictures));
    ASSERT_EQ(gif.frames.size(), pictures.size());
    ASSERT_EQ(global_only.frames.size(), pictures.size());
    int local_tables = 0;
    for (const testing::DecodedFrame& frame : gif.frames) local_tables += frame.local_colors.empty() ? 0 : 1;
    const auto shown = ShownPictures(gif);
    const double error = MeanSquaredError(pictures, shown);
    const double global_error = MeanSquaredError(pictures, ShownPictures(global_only));
    if (c.expect_local) {
      EXPECT_GT(local_tables, 0);
      EXPECT_LT(error, global_error * 0.8);
      // The still square is drawn once, in the first frame.
      for (std::size_t f = 1; f < gif.frames.size(); ++f) {
        const testing::DecodedFrame& frame = gif.frames[f];
        EXPECT_TRUE(frame.left >= 6 || frame.top >= 6 || frame.width == c.width) << f;
        EXPECT_EQ(PixelOf(shown[f], 2, 2), PixelOf(shown[0], 2, 2)) << f;
      }
    } else {
      EXPECT_EQ(local_tables, 0);
      EXPECT_EQ(error, global_error);
    }
  }
}

// Frames that keep to the global palette and frames with their own.
TEST(FineGifEncoder, SameBytesForAnyNumberOfWorkers) {
  const PictureMaker makers[] = {[](int f, int x, int y) { return GradientWithSquare(f, x, y, 5); },
                                 DriftingField};
  for (const PictureMaker& maker : makers) {
    const auto pictures = Pictures(9, 50, 30, maker);
    std::string bytes[2];
    for (int workers : {1, 3}) {
      SetFrameWorkerCount(workers);
      FineGifEncoder encoder(50, 30);
      bytes[workers == 1 ? 0 : 1] = Encode(encoder, pictures);
    }
    SetFrameWorkerCount(0);
    EXPECT_EQ(bytes[0], bytes[1]);
  }
}

TEST(FineGifEncoder, RefusesWrongPicturesAndUnwritableFiles) {
  FineGifEncoder encoder(4, 4);
  EXPECT_THROW(encoder.AddPicture(imaging::Bitmap(5, 4), 0), GIFException);
  EXPECT_THROW(encoder.AddPicture(imaging::Bitmap(4, 4, imaging::PixelFormat::Indexed8), 0), GIFException);
  EXPECT_THROW(FineGifEncoder(0, 4), GIFException);
  encoder.AddPicture(imaging::Bitmap(4, 4), 0);
  const auto missing = std::filesystem::temp_directory_path() / "no such folder" / "out.gif";
  EXPECT_THROW(encoder.SaveToFile(missing), GIFException);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// The first frame covers the screen; later ones only the pixels whose colour moved beyond
// the tolerance, with transparency elsewhere inside their rectangle.
TEST(ShownFrame, DrawsOnlyWhatMovedBeyondTheTolerance) {
  const imaging::Palette palette{{0, 0, 0}, {100, 100, 100}, {104, 100, 100}, {255, 255, 255}};
  const PaletteMatcher matcher(palette);
  ShownFrame shown(3, 1, matcher, 4, 0.02f);
  const std::uint8_t first_bgr[] = {0, 0, 0, 100, 100, 100, 255, 255, 255};
  FrameUpdate first = shown.Advance(first_bgr, {0, 1, 3});
  EXPECT_EQ(first.width, 3);
  EXPECT_EQ(first.indices, (std::vector<std::uint8_t>{0, 1, 3}));
  // Pixel 1 moves to a near colour (kept), pixel 2 to black (drawn).
  const std::uint8_t second_bgr[] = {0, 0, 0, 100, 100, 104, 0, 0, 0};
  FrameUpdate second = shown.Advance(second_bgr, {0, 2, 0});
  EXPECT_EQ(second.left, 2);
  EXPECT_EQ(second.width, 1);
  EXPECT_EQ(second.indices, (std::vector<std::uint8_t>{0}));
  EXPECT_EQ(shown.shown(), (std::vector<std::uint8_t>{0, 1, 0}));
  // Nothing moved: one transparent pixel.
  FrameUpdate third = shown.Advance(second_bgr, {0, 2, 0});
  EXPECT_FALSE(third.changes);
  EXPECT_EQ(third.width, 1);
  EXPECT_EQ(third.indices, (std::vector<std::uint8_t>{4}));
}

}  // namespace
}  // namespace gleam::gif

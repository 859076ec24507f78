/*
 * Checks the frame effects applied by name through ApplyFrameEffect, the random sequence behind
 * Noise, and the level tables. Flat frames give exact colours for each named effect. Hand-traced
 * columns and rows pin the in-place, bottom-up order of the diagonal filters, and a pixel-by-pixel
 * model checks Blur and Sharpen on sizes where every edge clamps. The Noise tests seed the shared
 * generator first, so their draws follow from the seed. The Black/White test saves and restores
 * the process-wide diffusion default it changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "converter/effects/channel_levels.h"
#include "converter/effects/frame_effect.h"
#include "converter/effects/random.h"
#include "converter/gif/gif_defaults.h"

namespace gleam::effects {
namespace {

using imaging::Bitmap;
using imaging::Rgb;

Bitmap FlatFrame(int width, int height, Rgb colour) {
  Bitmap frame(width, height);
  frame.fill(colour);
  return frame;
}

// A column one pixel wide, values given top row first, grey in all three channels.
Bitmap GreyColumn(const std::vector<std::uint8_t>& top_to_bottom) {
  Bitmap frame(1, static_cast<int>(top_to_bottom.size()));
  for (int y = 0; y < frame.height(); ++y) {
    const std::uint8_t v = top_to_bottom[y];
    frame.set_pixel(0, y, Rgb{v, v, v});
  }
  return frame;
}

// A row one pixel high, with values given left to right and grey in all three channels.
Bitmap GreyRow(const std::vector<std::uint8_t>& left_to_right) {
  Bitmap frame(static_cast<int>(left_to_right.size()), 1);
  for (int x = 0; x < frame.width(); ++x) {
    const std::uint8_t v = left_to_right[x];
    frame.set_pixel(x, 0, Rgb{v, v, v});
  }
  return frame;
}

// Reads the green channel, row by row with the top row first; the frames checked with it are grey.
std::vector<std::uint8_t> GreyValuesTopToBottom(const Bitmap& frame) {
  std::vector<std::uint8_t> values;
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) values.push_back(frame.pixel(x, y).g);
  }
  return values;
}

// ASSERT stops at the first wrong pixel, so a bad frame reports one position rather than every
// pixel.
void ExpectEveryPixel(const Bitmap& frame, Rgb expected) {
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) {
      const Rgb actual = frame.pixel(x, y);
      ASSERT_EQ(actual, expected) << "pixel (" << x << ", " << y << ") is (" << int(actual.r) << ","
                                  << int(actual.g) << "," << int(actual.b) << ")";
    }
  }
}

struct ColourCase {
  std::string name;
  Rgb input;
  Rgb expected;
};

class EffectOnFlatFrame : public ::testing::TestWithParam<ColourCase> {};

// Every pixel of a flat 5x4 frame and of a 1x3 column, so the clamped edges of the
// neighbourhood filters take part.
TEST_P(EffectOnFlatFrame, GivesTheStatedColour) {
  const ColourCase& c = GetParam();
  // Three sizes: 5x4; a 1x3 column, where left and right neighbours clamp to the pixel itself; and
  // 1x1, where every neighbour does.
  for (const auto& [width, height] : {std::pair{5, 4}, std::pair{1, 3}, std::pair{1, 1}}) {
    Bitmap frame = FlatFrame(width, height, c.input);
    ApplyFrameEffect(c.name, frame);
    EXPECT_EQ(frame.format(), imaging::PixelFormat::Bgr24);
    EXPECT_EQ(frame.width(), width);
    EXPECT_EQ(frame.height(), height);
    ExpectEveryPixel(frame, c.expected);
  }
}

// On a flat frame, Blur and Sharpen leave the colour and Emboss gives 127 grey. Black/White splits
// grey between 127 and 128, and each channel effect keeps one channel.
INSTANTIATE_TEST_SUITE_P(StatedEdgeCases, EffectOnFlatFrame,
                         ::testing::Values(ColourCase{"Blur", {90, 140, 200}, {90, 140, 200}},
                                           ColourCase{"Sharpen", {90, 140, 200}, {90, 140, 200}},
                                           ColourCase{"Emboss", {90, 140, 200}, {127, 127, 127}},
                                           ColourCase{"GrayScale", {255, 255, 255}, {255, 255, 255}},
                                           ColourCase{"GrayScale", {0, 0, 255}, {20, 20, 20}},
                                           ColourCase{"GrayScale", {0, 255, 0}, {181, 181, 181}},
                                           ColourCase{"GrayScale", {255, 0, 0}, {53, 53, 53}},
                                           ColourCase{"Black/White", {127, 127, 127}, {0, 0, 0}},
                                           ColourCase{"Black/White", {128, 128, 128}, {255, 255, 255}},
                                           ColourCase{"Black/White", {255, 0, 0}, {0, 0, 0}},
                                           ColourCase{"Black/White", {0, 255, 0}, {255, 255, 255}},
                                           ColourCase{"Invert", {0, 100, 255}, {255, 155, 0}},
                                           ColourCase{"Brighten", {0, 128, 255}, {1, 192, 255}},
                                           ColourCase{"Red", {10, 20, 30}, {10, 0, 0}},
                                           ColourCase{"Green", {10, 20, 30}, {0, 20, 0}},
                                           ColourCase{"Blue", {10, 20, 30}, {0, 0, 30}},
                                           ColourCase{"None", {10, 20, 30}, {10, 20, 30}},
                                           // Names are compared exactly: anything else is no effect.
                                           ColourCase{"grayscale", {10, 20, 30}, {10, 20, 30}},
                                           ColourCase{"Invert ", {10, 20, 30}, {10, 20, 30}},
                                           ColourCase{"", {10, 20, 30}, {10, 20, 30}},
                                           ColourCase{"Sepia", {10, 20, 30}, {10, 20, 30}}));

TEST(Emboss, TakesTheHalfDifferenceToTheRightNeighbourAndEndsEachRowAt127) {
  Bitmap frame = GreyRow({10, 50, 200, 0});
  ApplyFrameEffect("Emboss", frame);
  // (50+255-10) div 2, (200+255-50) div 2, (0+255-200) div 2, then the last pixel.
  EXPECT_EQ(GreyValuesTopToBottom(frame), (std::vector<std::uint8_t>{147, 202, 27, 127}));
}

TEST(Emboss, OnePixelWideFrameBecomesMidGrey) {
  Bitmap frame = GreyColumn({0, 255, 31, 200});
  ApplyFrameEffect("Emboss", frame);
  ExpectEveryPixel(frame, Rgb{127, 127, 127});
}

// In a column one pixel wide, both diagonal neighbours of a row fall on the same column,
// so each pass averages the pixels d rows above and below. The bottom row is visited
// first and its new value is what the row above it reads.
TEST(Blur, WorksInPlaceFromTheBottomRowUp) {
  Bitmap frame = GreyColumn({0, 100});
  ApplyFrameEffect("Blur", frame);
  // d=1: bottom (0+100) div 2 = 50, top (0+50) div 2 = 25;
  // d=2: bottom (25+50) div 2 = 37, top (25+37) div 2 = 31;
  // d=3: bottom (31+37) div 2 = 34, top (31+34) div 2 = 32.
  // A filter reading a copy of each pass would give 50 and 50.
  EXPECT_EQ(GreyValuesTopToBottom(frame), (std::vector<std::uint8_t>{32, 34}));
}

// A plain model of one in-place diagonal pass, written pixel by pixel from the filter's
// definition, to check the filters on awkward sizes where every edge clamps.
template <typename NewValue>
void ReferencePass(Bitmap& frame, int d, NewValue new_value) {
  // Neighbours outside the frame are clamped to the nearest edge pixel.
  const auto at = [&](int x, int y) {
    return frame.pixel(std::clamp(x, 0, frame.width() - 1), std::clamp(y, 0, frame.height() - 1));
  };
  // Bottom row first, writing each result at once, so rows above read the new values.
  for (int y = frame.height() - 1; y >= 0; --y) {
    for (int x = 0; x < frame.width(); ++x) {
      // The four diagonal neighbours at distance d.
      const Rgb n[4] = {at(x - d, y - d), at(x + d, y - d), at(x - d, y + d), at(x + d, y + d)};
      const Rgb c = frame.pixel(x, y);
      // Applies new_value to one channel, given the centre value and the int sum of the four
      // neighbours in that channel.
      const auto channel = [&](std::uint8_t Rgb::*member) {
        return new_value(c.*member, n[0].*member + n[1].*member + n[2].*member + n[3].*member);
      };
      frame.set_pixel(x, y, Rgb{channel(&Rgb::r), channel(&Rgb::g), channel(&Rgb::b)});
    }
  }
}

// Fills every byte with an xorshift sequence (shifts 13, 17, 5) from a fixed start, so the picture
// is the same in every run.
Bitmap NoisyPicture(int width, int height) {
  Bitmap frame(width, height);
  std::uint32_t state = 2463534242u;
  for (std::size_t i = 0; i < frame.byte_size(); ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    frame.data()[i] = static_cast<std::uint8_t>(state);
  }
  return frame;
}

TEST(DiagonalFilters, MatchAPixelByPixelModelOnAwkwardSizes) {
  // Blur's rule: the neighbour average, sum / 4, ignoring the centre.
  const auto blur_value = [](int, int sum) { return static_cast<std::uint8_t>(sum / 4); };
  // Sharpen's rule: (10 * centre - sum) / 6, clamped to 0..255.
  const auto sharpen_value = [](int c, int sum) {
    return static_cast<std::uint8_t>(std::clamp((10 * c - sum) / 6, 0, 255));
  };
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{7, 1}, std::pair{1, 7}, std::pair{2, 2},
                                      std::pair{7, 5}, std::pair{31, 17}}) {
    const Bitmap source = NoisyPicture(width, height);

    Bitmap blurred = source;
    ApplyFrameEffect("Blur", blurred);
    Bitmap blur_model = source;
    // Blur runs three passes, at d = 1, 2 and 3; Sharpen runs one pass at d = 1.
    for (int d = 1; d <= 3; ++d) ReferencePass(blur_model, d, blur_value);
    EXPECT_EQ(blurred, blur_model) << width << "x" << height;

    Bitmap sharpened = source;
    ApplyFrameEffect("Sharpen", sharpened);
    Bitmap sharpen_model = source;
    ReferencePass(sharpen_model, 1, sharpen_value);
    EXPECT_EQ(sharpened, sharpen_model) << width << "x" << height;
  }
}

TEST(Sharpen, WorksInPlaceFromTheBottomRowUp) {
  Bitmap frame = GreyColumn({100, 50});
  ApplyFrameEffect("Sharpen", frame);
  // Bottom first: (10*50 - 2*100 - 2*50) / 6 = 33; then top with the new bottom:
  // (10*100 - 2*100 - 2*33) / 6 = 122. Reading the old bottom would give 116.
  EXPECT_EQ(GreyValuesTopToBottom(frame), (std::vector<std::uint8_t>{122, 33}));
}

TEST(Sharpen, SaturatesBrightSpotsAndDarkensDarkOnes) {
  // A centre of 200 among black gives 10 * 200 / 6 = 333, clamped to 255.
  Bitmap bright = FlatFrame(3, 3, Rgb{0, 0, 0});
  bright.set_pixel(1, 1, Rgb{200, 200, 200});
  ApplyFrameEffect("Sharpen", bright);
  EXPECT_EQ(bright.pixel(1, 1), (Rgb{255, 255, 255}));

  // A black centre among white gives (0 - 4 * 255) / 6, which is negative and clamped to 0.
  Bitmap dark = FlatFrame(3, 3, Rgb{255, 255, 255});
  dark.set_pixel(1, 1, Rgb{0, 0, 0});
  ApplyFrameEffect("Sharpen", dark);
  EXPECT_EQ(dark.pixel(1, 1), (Rgb{0, 0, 0}));
}

TEST(BlackWhite, MapsEveryPixelByTheThresholdWithoutDiffusion) {
  // Even with another process-wide diffusion default, the effect maps each pixel alone.
  const gif::TDiffusionMode saved = gif::DefaultDiffusionMode;
  gif::DefaultDiffusionMode = gif::dfFloydSteinberg;
  Bitmap frame(64, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 64; ++x) {
      frame.set_pixel(x, y,
                      Rgb{static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 16),
                          static_cast<std::uint8_t>(255 - x * 4)});
    }
  }
  const Bitmap source = frame;
  ApplyFrameEffect("Black/White", frame);
  // Restored before the asserts, so a failure cannot leave the changed default for later tests.
  gif::DefaultDiffusionMode = saved;
  ASSERT_EQ(frame.format(), imaging::PixelFormat::Bgr24);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 64; ++x) {
      const Rgb c = source.pixel(x, y);
      // The weights 77, 150 and 29 add to 256, so 32512 = 127 * 256 puts the cut between grey 127
      // (black) and grey 128 (white).
      const bool white = 77 * c.r + 150 * c.g + 29 * c.b > 32512;
      ASSERT_EQ(frame.pixel(x, y), white ? (Rgb{255, 255, 255}) : (Rgb{0, 0, 0})) << x << "," << y;
    }
  }
}

TEST(Random, DrawsFromTheLinearCongruentialSequence) {
  // The same seed gives the same draws; the sequence is shared state that the Noise tests rely on.
  SeedRandom(0);
  std::vector<std::uint32_t> draws;
  for (int i = 0; i < 6; ++i) draws.push_back(RandomBelow(50));
  EXPECT_EQ(draws, (std::vector<std::uint32_t>{0, 1, 43, 10, 13, 33}));
  EXPECT_EQ(RandomSeed(), 2884733762u);

  SeedRandom(12345);
  draws.clear();
  for (int i = 0; i < 4; ++i) draws.push_back(RandomBelow(50));
  EXPECT_EQ(draws, (std::vector<std::uint32_t>{19, 14, 3, 27}));
  // A bound of 0 gives 0.
  EXPECT_EQ(RandomBelow(0), 0u);
}

TEST(Noise, DrawsOncePerPixelInStorageOrder) {
  SeedRandom(0);  // draws 0, 1, 43, 10: r = -25, -24, 18, -15
  Bitmap frame = FlatFrame(2, 2, Rgb{100, 100, 100});
  ApplyFrameEffect("Noise", frame);
  // (0,1) takes the first draw, 100 + (0 - 25) = 75, and (1,0) the fourth, 100 + (10 - 25) = 85.
  EXPECT_EQ(frame.pixel(0, 1), (Rgb{75, 75, 75}));  // bottom row first
  EXPECT_EQ(frame.pixel(1, 1), (Rgb{76, 76, 76}));
  EXPECT_EQ(frame.pixel(0, 0), (Rgb{118, 118, 118}));
  EXPECT_EQ(frame.pixel(1, 0), (Rgb{85, 85, 85}));
  // Four pixels take four draws, one per pixel rather than per channel, so the seed ends where
  // four draws from 0 leave it.
  EXPECT_EQ(RandomSeed(), [] {
    SeedRandom(0);
    for (int i = 0; i < 4; ++i) RandomBelow(50);
    return RandomSeed();
  }());
}

TEST(Noise, StaysWithinItsBoundsAndIsMonochrome) {
  SeedRandom(987654321);
  Bitmap white = FlatFrame(64, 64, Rgb{255, 255, 255});
  Bitmap black = FlatFrame(64, 64, Rgb{0, 0, 0});
  ApplyFrameEffect("Noise", white);
  ApplyFrameEffect("Noise", black);
  int lowest_white = 255;
  int highest_black = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const Rgb w = white.pixel(x, y);
      const Rgb b = black.pixel(x, y);
      ASSERT_TRUE(w.r == w.g && w.g == w.b);
      ASSERT_TRUE(b.r == b.g && b.g == b.b);
      lowest_white = std::min<int>(lowest_white, w.r);
      highest_black = std::max<int>(highest_black, b.r);
    }
  }
  // Draws of 0..49 shift a pixel by -25..24, and results are clamped. White therefore cannot fall
  // below 255 - 25 = 230 and black cannot rise above 0 + 24 = 24.
  EXPECT_EQ(lowest_white, 230);
  EXPECT_EQ(highest_black, 24);
}

TEST(ChannelLevels, ZeroIsTheIdentityAndMinus255IsAllZero) {
  const LevelTable identity = MakeLevelTable(0);
  const LevelTable zeros = MakeLevelTable(-255);
  for (int x = 0; x < 256; ++x) {
    EXPECT_EQ(identity[x], x);
    EXPECT_EQ(zeros[x], 0);
  }
}

TEST(ApplyFrameEffect, RefusesAnIndexedFrameForAFilterButPassesItForNone) {
  // Filters throw EffectError on an Indexed8 frame, while None leaves the frame alone whatever its
  // format.
  Bitmap indexed(2, 2, imaging::PixelFormat::Indexed8);
  EXPECT_THROW(ApplyFrameEffect("Invert", indexed), EffectError);
  EXPECT_NO_THROW(ApplyFrameEffect("None", indexed));
}

TEST(ApplyFrameEffect, EveryFilterAcceptsAnEmptyFrame) {
  // An empty default Bitmap must pass through every name in kEffectNames without throwing.
  for (const std::string_view name : kEffectNames) {
    Bitmap frame;
    EXPECT_NO_THROW(ApplyFrameEffect(name, frame)) << name;
  }
}

}  // namespace
}  // namespace gleam::effects

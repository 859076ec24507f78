/*
 * Checks that a movie's frame time is kept as an exact fraction, that PictureRate is its inverse,
 * and that ElapsedTime carries rounding from one frame to the next so summed delays match the true
 * total.
 */
#include "converter/animation/frame_time.h"

#include <gtest/gtest.h>

#include <vector>

#include "converter/animation/animation_error.h"

namespace gleam::animation {
namespace {

// 12.5 fps gives 2/25 s per frame, and 29.97265625 fps is 7673/256, so one frame lasts 256/7673 s;
// the step multiplies the numerator before reducing, as in 24 fps x 2 = 1/12.
TEST(MovieFrameTime, KeepsTheHeaderRateExactly) {
  struct Case {
    double fps;
    std::int64_t step;
    std::int64_t numerator, denominator;
  } cases[] = {
      {24, 1, 1, 24}, {24, 2, 1, 12}, {12.5, 1, 2, 25}, {29.97265625, 1, 256, 7673}, {1, 3, 3, 1},
  };
  for (const Case& c : cases) {
    Seconds time = MovieFrameTime(c.fps, c.step);
    EXPECT_EQ(time.numerator, c.numerator) << c.fps << " x " << c.step;
    EXPECT_EQ(time.denominator, c.denominator) << c.fps << " x " << c.step;
    Seconds rate = PictureRate(time);
    EXPECT_EQ(rate.numerator, c.denominator);
    EXPECT_EQ(rate.denominator, c.numerator);
  }
  EXPECT_THROW(MovieFrameTime(0, 1), AnimationError);
  EXPECT_THROW(MovieFrameTime(24, 0), AnimationError);
}

// Each delay is the change in the rounded running total: 6.67, 13.33, 20, 26.67, 33.33 and 40
// hundredths round to 7, 13, 20, 27, 33 and 40, giving 7, 6, 7, 7, 6, 7.
TEST(ElapsedTime, CarriesTheRoundingErrorSoTheTotalIsKept) {
  ElapsedTime hundredths(100);
  std::vector<std::int64_t> delays;
  for (int i = 0; i < 6; ++i) delays.push_back(hundredths.Add({1, 15}));
  EXPECT_EQ(delays, (std::vector<std::int64_t>{7, 6, 7, 7, 6, 7}));
  EXPECT_EQ(hundredths.units(), 40);

  ElapsedTime milliseconds(1000);
  for (int i = 0; i < 3000; ++i) milliseconds.Add({256, 7673});  // 29.97 frames per second
  EXPECT_EQ(milliseconds.units(), 100091);                       // 3000 * 256 / 7673 s = 100.0912... s
}

}  // namespace
}  // namespace gleam::animation

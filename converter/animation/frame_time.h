#pragma once

#include <cstdint>

namespace gleam::animation {

// A duration in seconds as a fraction, so that a movie's frame duration (the header's rate is
// 8.8 fixed point) times the picture step is kept exactly.
struct Seconds {
  std::int64_t numerator = 1;
  std::int64_t denominator = 10;
};

// The duration of one picture: `step` frames of a movie running at `frames_per_second`.
// The rate is taken as the header stores it (a multiple of 1/256).
Seconds MovieFrameTime(double frames_per_second, std::int64_t step);

// Pictures per second of a picture duration, as a fraction (the inverse).
Seconds PictureRate(Seconds duration);

// Elapsed time kept as a sum of exact durations and read in whole units (hundredths,
// milliseconds), so that rounding never drifts: each picture gets the difference of two
// rounded totals. A delay of 1/15 s in hundredths gives 7, 6, 7, 7, 6, 7, ...
class ElapsedTime {
 public:
  explicit ElapsedTime(std::int64_t units_per_second) : units_per_second_(units_per_second) {}
  // Adds `duration`; returns the whole units this picture spans.
  std::int64_t Add(Seconds duration);
  // The rounded total so far.
  std::int64_t units() const { return units_; }

 private:
  std::int64_t units_per_second_;
  // The exact total as a fraction over a common denominator would overflow for long runs of
  // mixed durations; a long double keeps 64 bits of mantissa, far more than any run needs.
  long double seconds_ = 0;
  std::int64_t units_ = 0;
};

}  // namespace gleam::animation

/*
 * Computes picture durations as exact reduced fractions, and turns running totals into whole units
 * without the rounding error growing.
 */
#include "converter/animation/frame_time.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "converter/animation/animation_error.h"

namespace gleam::animation {

namespace {

Seconds Reduced(std::int64_t numerator, std::int64_t denominator) {
  if (denominator <= 0 || numerator < 0) throw AnimationError("A picture duration must be positive.");
  std::int64_t divisor = std::gcd(numerator, denominator);
  if (divisor == 0) divisor = 1;
  return {numerator / divisor, denominator / divisor};
}

}  // namespace

Seconds MovieFrameTime(double frames_per_second, std::int64_t step) {
  if (!(frames_per_second > 0) || !std::isfinite(frames_per_second) || step < 1)
    throw AnimationError("The movie's frame rate and the picture step must be positive.");
  // max keeps a very small rate from rounding to zero. Example: 24 fps and step 2 give rate_256 =
  // 6144 and 512/6144, reduced to 1/12 s.
  const std::int64_t rate_256 = std::max<std::int64_t>(1, std::llround(frames_per_second * 256.0));
  return Reduced(256 * step, rate_256);
}

Seconds PictureRate(Seconds duration) {
  // Swaps numerator and denominator: 1/12 s per picture gives 12/1 pictures per second.
  return Reduced(duration.denominator, duration.numerator);
}

std::int64_t ElapsedTime::Add(Seconds duration) {
  if (duration.denominator <= 0 || duration.numerator < 0)
    throw AnimationError("A picture duration must be positive.");
  seconds_ += static_cast<long double>(duration.numerator) / static_cast<long double>(duration.denominator);
  // The whole total is rounded, not each picture. In milliseconds, 1/15 s gives totals 67, 133 and
  // 200, so the pictures get 67, 66 and 67.
  const std::int64_t total = std::llroundl(seconds_ * static_cast<long double>(units_per_second_));
  const std::int64_t units = total - units_;
  units_ = total;
  return units;
}

}  // namespace gleam::animation

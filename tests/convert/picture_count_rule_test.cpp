/*
 * Checks the rule that turns a frame range and a step into a picture count, the "Total" text built
 * from that count, and the rounding helpers it relies on. The expected values show that the count
 * is (end - start) / ips rounded half to even. They also show that a step that is not a positive
 * number counts as 1.
 */
#include <gtest/gtest.h>

#include "converter/convert/picture_count.h"
#include "converter/convert/rounding.h"

namespace gleam::convert {
namespace {

struct CountCase {
  std::int64_t start, end;
  double ips;
  std::int32_t count;
  const char* total_info;
};

// 65534 / 3 is about 21844.67, which rounds to 21845. For {7, 7} the range is empty, so the count
// is 0. The text takes round(ips) rather than the count whenever the count is 0.
TEST(PictureCountRule, CountsStepsRoundedHalfToEven) {
  const CountCase cases[] = {
      {0, 10, 4, 2, "Total:2 Frames."},    // 2.5 rounds down to even
      {0, 14, 4, 4, "Total:4 Frames."},    // 3.5 rounds up to even
      {0, 99, 1, 99, "Total:99 Frames."},  // steps, not frames: end_frame is not taken
      {0, 10, 20, 0, "Total:20 Frames."},  // 0.5 gives 0: the text shows round(IPS)
      {7, 7, 1, 0, "Total:1 Frames."},    {0, 65534, 3, 21845, "Total:21845 Frames."},
      {10, 0, 4, -2, "Total:-2 Frames."},  // -2.5 gives -2
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " / " << c.ips);
    std::int32_t count = PictureCount(c.start, c.end, c.ips);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(TotalInfoText(count, c.ips), c.total_info);
  }
}

// A zero, negative or NaN step falls back to a step of 1, so the count equals the plain range
// length of 12.
TEST(PictureCountRule, ZeroOrNonsenseStepCountsAsOne) {
  EXPECT_EQ(PictureCount(0, 12, 0), 12);
  EXPECT_EQ(PictureCount(0, 12, -3), 12);
  EXPECT_EQ(PictureCount(0, 12, std::numeric_limits<double>::quiet_NaN()), 12);
}

TEST(Rounding, HalvesGoToEvenAndLargeValuesSaturate) {
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(3.5), 4);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  EXPECT_EQ(RoundHalfEven(2.4999), 2);
  // Values beyond the integer range clamp to the limit instead of overflowing. The 32-bit variant
  // clamps at both ends.
  EXPECT_EQ(RoundHalfEven(1e300), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(RoundHalfEven32(1e12), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(RoundHalfEven32(-1e12), std::numeric_limits<std::int32_t>::min());
}

}  // namespace
}  // namespace gleam::convert

/*
 * Checks how typed delay text becomes seconds, then 16-bit hundredths, and how it is written back
 * with up to 15 significant digits in E notation.
 */
#include <gtest/gtest.h>

#include "converter/convert/delay.h"

namespace gleam::convert {
namespace {

struct DelayCase {
  const char* text;
  std::uint16_t hundredths;
  const char* rewritten;
};

TEST(RunDelay, TextBecomesHundredthsAndIsRewritten) {
  // Empty or unreadable text ("1..5", "abc", "inf") falls back to 0.1 s. Halves round to even, so
  // 12.5 gives 12 and 37.5 gives 38. A negative delay gives 0 hundredths but keeps its text.
  const DelayCase cases[] = {
      {"0.05", 5, "0.05"},
      {"", 10, "0.1"},
      {"0", 0, "0"},
      {"0.50", 50, "0.5"},
      {"1..5", 10, "0.1"},
      {"abc", 10, "0.1"},
      {"2", 200, "2"},
      {" 0.8 ", 80, "0.8"},
      {"0.125", 12, "0.125"},
      {"0.375", 38, "0.375"},
      {"655.35", 65535, "655.35"},
      // Beyond 16 bits the delay stays at the longest one instead of wrapping around.
      {"655.36", 65535, "655.36"},
      {"1000000", 65535, "1000000"},
      {"-1", 0, "-1"},
      {"0.00001", 0, "1E-5"},
      {"1e15", 65535, "1E15"},
      {"inf", 10, "0.1"},
  };
  for (const DelayCase& c : cases) {
    SCOPED_TRACE(c.text);
    double seconds = ParseDelaySeconds(c.text);
    EXPECT_EQ(DelayHundredths(seconds), c.hundredths);
    EXPECT_EQ(FormatDelaySeconds(seconds), c.rewritten);
  }
}

TEST(RunDelay, FifteenSignificantDigits) {
  EXPECT_EQ(FormatDelaySeconds(1.0 / 3.0), "0.333333333333333");
  EXPECT_EQ(FormatDelaySeconds(123456789012345678.0), "1.23456789012346E17");
}

}  // namespace
}  // namespace gleam::convert

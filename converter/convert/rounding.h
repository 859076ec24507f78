#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace gleam::convert {

// Rounds to the nearest integer with halves to even (2.5 gives 2, 3.5 gives 4), the one
// rounding rule of the converter. Values beyond the 64-bit range saturate; NaN gives 0.
inline std::int64_t RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  double rounded = value - std::remainder(value, 1.0);  // remainder() ties to even
  if (rounded >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (rounded <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

// RoundHalfEven narrowed to 32 bits, saturating at the ends of the range.
inline std::int32_t RoundHalfEven32(double value) {
  std::int64_t rounded = RoundHalfEven(value);
  if (rounded > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (rounded < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(rounded);
}

}  // namespace gleam::convert

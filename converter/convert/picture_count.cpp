#include "converter/convert/picture_count.h"

#include <cmath>

#include "converter/convert/rounding.h"

namespace gleam::convert {

std::int32_t PictureCount(std::int64_t start_frame, std::int64_t end_frame, double ips) {
  if (!std::isfinite(ips) || ips <= 0) ips = 1;
  // The difference is taken in 64 bits first, then divided as a float.
  double steps = static_cast<double>(end_frame - start_frame) / ips;
  return RoundHalfEven32(steps);
}

std::string TotalInfoText(std::int32_t picture_count, double ips) {
  std::int64_t shown = picture_count != 0 ? picture_count : RoundHalfEven(ips);
  return "Total:" + std::to_string(shown) + " Frames.";
}

}  // namespace gleam::convert

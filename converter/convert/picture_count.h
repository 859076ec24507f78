#pragma once

#include <cstdint>
#include <string>

namespace gleam::convert {

// The picture count rule: round((end_frame - start_frame) / ips), the 64-bit difference
// divided as a float, halves to even. It counts steps, not frames: 0..99 at ips 1 gives 99.
// A non-positive or non-finite ips counts as 1.
std::int32_t PictureCount(std::int64_t start_frame, std::int64_t end_frame, double ips);

// The main window's `total_info` text for a count: "Total:<count> Frames.", or, when the
// count is 0, "Total:<round(ips)> Frames.".
std::string TotalInfoText(std::int32_t picture_count, double ips);

}  // namespace gleam::convert

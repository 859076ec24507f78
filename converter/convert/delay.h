#pragma once

#include <cstdint>
#include <string>

namespace gleam::convert {

// The frame delay of the animated GIF, typed in seconds into the dialog's delay box.

// Reads the text as a decimal number with the full stop as separator (surrounding blanks
// allowed); a text that is not a finite number gives 0.1 seconds.
double ParseDelaySeconds(const std::string& text);

// round(seconds * 100), halves to even, in 64-bit floating point, clamped to 0..65535 so that
// a long delay never wraps around to a short one.
std::uint16_t DelayHundredths(double seconds);

// The general number format with up to 15 significant digits and the full stop:
// 0.5 gives "0.5", 1 gives "1", 0.00001 gives "1E-5".
std::string FormatDelaySeconds(double seconds);

}  // namespace gleam::convert

/*
 * Converts between the delay box's text, seconds and the GIF's hundredths of a second. The
 * assembly parses the text for each frame, uses the hundredths and writes the formatted seconds
 * back into the box.
 */
#include "converter/convert/delay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "converter/convert/rounding.h"

namespace gleam::convert {

double ParseDelaySeconds(const std::string& text) {
  constexpr double kFallback = 0.1;
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return kFallback;
  std::size_t last = text.find_last_not_of(" \t");
  const char* begin = text.data() + first;
  const char* end = text.data() + last + 1;
  // std::from_chars rejects a leading plus, so one is skipped here. Text after the number, such as
  // "0.5s", leaves stop short of end and gives 0.1.
  if (*begin == '+') ++begin;
  double value = 0;
  auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
  if (error != std::errc() || stop != end || !std::isfinite(value)) return kFallback;
  return value;
}

std::uint16_t DelayHundredths(double seconds) {
  // Example: 0.125 seconds gives exactly 12.5, which rounds to 12.
  std::int64_t hundredths = RoundHalfEven(seconds * 100.0);
  if (hundredths < 0) return 0;
  if (hundredths > 65535) return 65535;
  return static_cast<std::uint16_t>(hundredths);
}

std::string FormatDelaySeconds(double seconds) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15G", seconds);
  std::string text = buffer;
  // C writes exponents as E+05 / E-05; the general number format writes E5 / E-5.
  std::size_t e = text.find('E');
  if (e == std::string::npos) return text;
  std::string mantissa = text.substr(0, e);
  std::string exponent = text.substr(e + 1);
  bool negative = !exponent.empty() && exponent[0] == '-';
  if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.erase(0, 1);
  // Leading zeros go, but one digit always stays: "-05" loses its sign to `negative` and becomes
  // "5", so 1E-05 is written 1E-5.
  exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
  return mantissa + "E" + (negative ? "-" : "") + exponent;
}

}  // namespace gleam::convert

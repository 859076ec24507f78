/*
 * Converts between 8-bit sRGB and Oklab: sRGB is decoded to linear light, mixed into three
 * responses, cube-rooted and mixed again. FromOklab undoes each step in reverse and re-encodes to
 * sRGB.
 */
#include "converter/gif/oklab.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace gleam::gif {

namespace {

const std::array<float, 256>& LinearFromSrgb() {
  // The 256 decoded values are computed once, on first use, as a function-local static.
  static const std::array<float, 256> table = [] {
    std::array<float, 256> values{};
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      values[i] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return values;
  }();
  return table;
}

std::uint8_t SrgbFromLinear(double c) {
  // Out-of-gamut components are clamped first, so negative linear values give 0 and values above 1
  // give 255. Linear 0.5 encodes to about 0.7354 and rounds to 188.
  c = std::clamp(c, 0.0, 1.0);
  const double s = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::lround(std::clamp(s, 0.0, 1.0) * 255.0));
}

}  // namespace

Oklab ToOklab(std::uint8_t r8, std::uint8_t g8, std::uint8_t b8) {
  const auto& linear = LinearFromSrgb();
  const float r = linear[r8];
  const float g = linear[g8];
  const float b = linear[b8];
  const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
  const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
  const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
  // Each row of the first matrix sums to 1, so white gives l = m = s = 1 and thus L near 1 with a
  // and b near 0. Black gives all zeros.
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

imaging::Rgb FromOklab(const Oklab& colour) {
  const double l_ = colour.L + 0.3963377774 * colour.a + 0.2158037573 * colour.b;
  const double m_ = colour.L - 0.1055613458 * colour.a - 0.0638541728 * colour.b;
  const double s_ = colour.L - 0.0894841775 * colour.a - 1.2914855480 * colour.b;
  const double l = l_ * l_ * l_;
  const double m = m_ * m_ * m_;
  const double s = s_ * s_ * s_;
  return {SrgbFromLinear(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
          SrgbFromLinear(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
          SrgbFromLinear(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s)};
}

}  // namespace gleam::gif

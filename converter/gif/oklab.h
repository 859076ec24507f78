#pragma once

// Oklab, a perceptual colour space in which straight distances follow how different two
// colours look. The quantizer and the mapping of the "Fine" quality measure colours in it.

#include <cstdint>

#include "imaging/bitmap.h"

namespace gleam::gif {

struct Oklab {
  float L = 0;
  float a = 0;
  float b = 0;
};

Oklab ToOklab(std::uint8_t r, std::uint8_t g, std::uint8_t b);
inline Oklab ToOklab(const imaging::Rgb& colour) {
  return ToOklab(colour.r, colour.g, colour.b);
}
// The nearest 8-bit sRGB colour, out-of-gamut values clamped.
imaging::Rgb FromOklab(const Oklab& colour);

inline float SquaredDistance(const Oklab& x, const Oklab& y) {
  const float dL = x.L - y.L;
  const float da = x.a - y.a;
  const float db = x.b - y.b;
  return dL * dL + da * da + db * db;
}

}  // namespace gleam::gif

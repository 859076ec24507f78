#pragma once

#include <algorithm>
#include <cstdint>

namespace gleam::player {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// A rectangle in twips (1/20 pixel), as SWF stores it.
struct TwipsRect {
  std::int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  friend bool operator==(const TwipsRect&, const TwipsRect&) = default;
};

// An affine transform in twips: x' = a*x + c*y + tx, y' = b*x + d*y + ty
// (a = ScaleX, b = RotateSkew0, c = RotateSkew1, d = ScaleY of the SWF MATRIX record).
struct Matrix {
  double a = 1.0, b = 0.0, c = 0.0, d = 1.0, tx = 0.0, ty = 0.0;

  // The transform that applies `inner` first, then this one.
  Matrix operator*(const Matrix& inner) const {
    return {a * inner.a + c * inner.b, b * inner.a + d * inner.b,        a * inner.c + c * inner.d,
            b * inner.c + d * inner.d, a * inner.tx + c * inner.ty + tx, b * inner.tx + d * inner.ty + ty};
  }
  friend bool operator==(const Matrix&, const Matrix&) = default;
};

// A colour transform: channel' = channel * mult + add, clamped to 0..255; multipliers are
// factors (the file's 8.8 values divided by 256), additions are colour levels.
struct ColorTransform {
  float mult_r = 1.f, mult_g = 1.f, mult_b = 1.f, mult_a = 1.f;
  float add_r = 0.f, add_g = 0.f, add_b = 0.f, add_a = 0.f;

  bool IsIdentity() const {
    return mult_r == 1.f && mult_g == 1.f && mult_b == 1.f && mult_a == 1.f && add_r == 0.f && add_g == 0.f &&
           add_b == 0.f && add_a == 0.f;
  }

  Rgba Apply(Rgba c) const {
    auto ch = [](std::uint8_t v, float m, float add) {
      const float r = static_cast<float>(v) * m + add;
      return static_cast<std::uint8_t>(std::clamp(r, 0.f, 255.f));
    };
    return {ch(c.r, mult_r, add_r), ch(c.g, mult_g, add_g), ch(c.b, mult_b, add_b), ch(c.a, mult_a, add_a)};
  }

  // The transform that applies `inner` first, then this one.
  ColorTransform operator*(const ColorTransform& inner) const {
    return {mult_r * inner.mult_r,        mult_g * inner.mult_g,        mult_b * inner.mult_b,
            mult_a * inner.mult_a,        inner.add_r * mult_r + add_r, inner.add_g * mult_g + add_g,
            inner.add_b * mult_b + add_b, inner.add_a * mult_a + add_a};
  }
  friend bool operator==(const ColorTransform&, const ColorTransform&) = default;
};

}  // namespace gleam::player

/*
 * Converts between an object's matrix and the scale, rotation and skew values scripts read and
 * write. The parts are cached on the object together with the matrix they match, so values set by
 * a script survive until something else changes the matrix.
 */
#include "player/transform_parts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gleam::player {

namespace {

// Matrix entries stay finite whatever scales scripts set (the parts keep what they set).
double Sane(double v) {
  // NaN and infinities become 0; for example 3e9 gives 1e7.
  return std::isfinite(v) ? std::clamp(v, -1.0e7, 1.0e7) : 0.0;
}

}  // namespace

TransformParts& PartsOf(DisplayObject& object) {
  const Matrix& m = object.matrix;
  // The parts are recomputed only when none are cached or the matrix has changed; for example a 0,
  // b 2, c -1, d 0 gives x_scale 200, y_scale 100, rotation 90 and skew 0.
  if (!object.transform_parts || !(object.transform_parts->matrix == m)) {
    TransformParts parts;
    parts.matrix = m;
    parts.x_scale = std::hypot(m.a, m.b) * 100.0;
    parts.y_scale = std::hypot(m.c, m.d) * 100.0;
    parts.rotation = std::atan2(m.b, m.a) * 180.0 / std::numbers::pi;
    parts.skew = std::atan2(-m.c, m.d) * 180.0 / std::numbers::pi - parts.rotation;
    object.transform_parts = parts;
  }
  return *object.transform_parts;
}

void ComposeParts(DisplayObject& object, TransformParts parts) {
  const double rx = parts.rotation * std::numbers::pi / 180.0;
  const double ry = (parts.rotation + parts.skew) * std::numbers::pi / 180.0;
  Matrix& m = object.matrix;
  m.a = Sane(parts.x_scale / 100.0 * std::cos(rx));
  m.b = Sane(parts.x_scale / 100.0 * std::sin(rx));
  m.c = Sane(-parts.y_scale / 100.0 * std::sin(ry));
  m.d = Sane(parts.y_scale / 100.0 * std::cos(ry));
  // The parts are stored with the finished matrix, so the next PartsOf returns them as set instead
  // of recomputing them.
  parts.matrix = m;
  object.transform_parts = parts;
}

}  // namespace gleam::player

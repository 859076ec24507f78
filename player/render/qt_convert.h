/*
 * Converts the player's matrix and colour values into their QtGui equivalents, field for field.
 */
#pragma once

#include <QColor>
#include <QTransform>

#include "player/geometry.h"

namespace gleam::player {

inline QTransform ToQTransform(const Matrix& m) {
  return QTransform(m.a, m.b, m.c, m.d, m.tx, m.ty);
}

inline QColor ToQColor(Rgba c) {
  return QColor(c.r, c.g, c.b, c.a);
}

}  // namespace gleam::player

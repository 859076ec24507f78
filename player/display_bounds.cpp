/*
 * Computes axis-aligned boxes, in twips, around display objects whose content has passed through
 * affine matrices. Collect adds the rectangles of an object's character, bitmap and script drawing
 * to a BoundsBox. It then recurses into sprite children, each time composing the child's matrix
 * onto the one passed in. BoundsBox grows one point at a time. Inverse, MapPoint and
 * ConcatenatedMatrix are the matrix helpers that callers use to move between an object's space and
 * the stage.
 */
#include "player/display_bounds.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "player/bitmap_data.h"

namespace gleam::player {
namespace {

void Collect(const DisplayObject& object, const Matrix& to, int nesting, BoundsBox& box) {
  // Objects at or beyond kMaxSpriteNesting add nothing, and neither do their children; this bounds
  // the recursion.
  if (!object.character || nesting >= kMaxSpriteNesting) return;
  if (const auto* shape = std::get_if<Shape>(object.character)) {
    box.IncludeMapped(shape->bounds, to);
  } else if (const auto* text = std::get_if<TextCharacter>(object.character)) {
    box.IncludeMapped(text->bounds, to);
  } else if (const auto* edit = std::get_if<EditTextCharacter>(object.character)) {
    box.IncludeMapped(edit->bounds, to);
  } else if (const auto* morph = std::get_if<MorphShapeCharacter>(object.character)) {
    // ratio runs from 0 to 65535, so `t` runs from 0 to 1. With ratio 32768, xmin values of 0 and
    // 200 interpolate to about 100, truncated toward zero.
    const double t = object.ratio / 65535.0;
    const auto lerp = [t](std::int32_t a, std::int32_t b) {
      return static_cast<std::int32_t>(a + (b - a) * t);
    };
    const TwipsRect& s = morph->start_bounds;
    const TwipsRect& e = morph->end_bounds;
    box.IncludeMapped(
        {lerp(s.xmin, e.xmin), lerp(s.xmax, e.xmax), lerp(s.ymin, e.ymin), lerp(s.ymax, e.ymax)}, to);
  } else if (const auto* bitmap = std::get_if<BitmapCharacter>(object.character)) {
    // Bitmap sizes are in pixels; 20 twips make one pixel.
    box.IncludeMapped({0, bitmap->width * 20, 0, bitmap->height * 20}, to);
  }
  if (object.bitmap) box.IncludeMapped({0, object.bitmap->width() * 20, 0, object.bitmap->height() * 20}, to);
  if (object.drawing && !object.drawing->empty()) box.IncludeMapped(object.drawing->shape().bounds, to);
  // Each child maps into its parent's space with `to * child.matrix`, so the outermost transform
  // is applied last.
  if (object.sprite)
    for (const auto& [depth, child] : object.sprite->objects)
      Collect(child, to * child.matrix, nesting + 1, box);
}

}  // namespace

// The first point sets all four edges; each later point only widens the box.
void BoundsBox::Include(double x, double y) {
  if (empty) {
    xmin = xmax = x;
    ymin = ymax = y;
    empty = false;
    return;
  }
  xmin = std::min(xmin, x);
  xmax = std::max(xmax, x);
  ymin = std::min(ymin, y);
  ymax = std::max(ymax, y);
}

void BoundsBox::Include(const BoundsBox& other) {
  if (other.empty) return;
  Include(other.xmin, other.ymin);
  Include(other.xmax, other.ymax);
}

// All four corners are mapped, because rotation or skew can make any corner the extreme one.
void BoundsBox::IncludeMapped(const TwipsRect& rect, const Matrix& m) {
  const double xs[2] = {static_cast<double>(rect.xmin), static_cast<double>(rect.xmax)};
  const double ys[2] = {static_cast<double>(rect.ymin), static_cast<double>(rect.ymax)};
  for (double x : xs)
    for (double y : ys) {
      double px = x, py = y;
      MapPoint(m, px, py);
      Include(px, py);
    }
}

Matrix Inverse(const Matrix& m) {
  const double det = m.a * m.d - m.b * m.c;
  // A singular or non-finite matrix returns the default Matrix, which the header calls the
  // identity.
  if (det == 0 || !std::isfinite(det)) return Matrix{};
  Matrix r;
  r.a = m.d / det;
  r.b = -m.b / det;
  r.c = -m.c / det;
  r.d = m.a / det;
  // The inverse translation is -(A⁻¹·t), where A⁻¹ is the linear part just computed.
  r.tx = -(r.a * m.tx + r.c * m.ty);
  r.ty = -(r.b * m.tx + r.d * m.ty);
  return r;
}

void MapPoint(const Matrix& m, double& x, double& y) {
  const double px = m.a * x + m.c * y + m.tx;
  const double py = m.b * x + m.d * y + m.ty;
  x = px;
  y = py;
}

Matrix ConcatenatedMatrix(const DisplayObject& object) {
  Matrix m = object.matrix;
  int hops = 0;
  // Each parent's matrix is multiplied on the left. The hop cap ends the walk after 100000
  // parents, however the links are arranged.
  for (const DisplayObject* p = object.parent; p && hops < 100000; p = p->parent, ++hops) m = p->matrix * m;
  return m;
}

BoundsBox ContentBounds(const DisplayObject& object, const Matrix& to) {
  BoundsBox box;
  Collect(object, to, 0, box);
  return box;
}

}  // namespace gleam::player

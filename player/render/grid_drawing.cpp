// 9-slice scaling: a sprite with a DefineScalingGrid keeps the corners of the shapes placed
// in it at their own size, stretches the edges in one direction and the centre in both.
#include <algorithm>
#include <cmath>

#include "player/render/paint_styles.h"
#include "player/render/qt_convert.h"
#include "player/render/renderer.h"

namespace gleam::player {
namespace {

QRectF TwipsToRectF(const TwipsRect& r) {
  return QRectF(r.xmin, r.ymin, static_cast<double>(r.xmax) - r.xmin, static_cast<double>(r.ymax) - r.ymin);
}

}  // namespace

double Renderer::GridAxis::Map(double v) const {
  if (uniform) return v * scale;
  if (v < grid_min) return content_min * scale + (v - content_min);
  if (v > grid_max) return content_max * scale + (v - content_max);
  return centre_start + (v - grid_min) * centre_scale;
}

Renderer::GridAxis Renderer::GridAxis::Of(double content_min, double content_max, double grid_min,
                                          double grid_max, double scale) {
  GridAxis axis;
  axis.content_min = content_min;
  axis.content_max = content_max;
  axis.grid_min = grid_min;
  axis.grid_max = grid_max;
  axis.scale = scale;
  const double start = content_min * scale + (grid_min - content_min);
  const double end = content_max * scale + (grid_max - content_max);
  axis.centre_start = start;
  axis.centre_scale = (end - start) / (grid_max - grid_min);
  // Flipped, or scaled below the size of its corners: the sprite scales as a whole.
  axis.uniform = scale <= 0.0 || end < start;
  return axis;
}

std::optional<Renderer::GridSlice> Renderer::MakeGridSlice(const QPainter& painter,
                                                           const DisplayObject& object, const TwipsRect& grid,
                                                           const QTransform& parent, int nesting) {
  const Matrix& m = object.matrix;
  if (m.b != 0.0 || m.c != 0.0 || !object.sprite) return std::nullopt;  // rotated or skewed: scaled whole
  if (m.a == 1.0 && m.d == 1.0) return std::nullopt;                    // nothing to slice
  QRectF content;
  for (const auto& [depth, child] : object.sprite->objects) {
    const auto* shape = child.character ? std::get_if<Shape>(child.character) : nullptr;
    if (shape && child.clip_depth == 0 && child.visible)
      content |= ToQTransform(child.matrix).mapRect(TwipsToRectF(shape->bounds));
  }
  if (content.isEmpty()) return std::nullopt;
  GridSlice slice;
  slice.painter = &painter;
  slice.nesting = nesting + 1;
  slice.outer = QTransform::fromTranslate(m.tx, m.ty) * parent;
  slice.x = GridAxis::Of(content.left(), content.right(), grid.xmin, grid.xmax, m.a);
  slice.y = GridAxis::Of(content.top(), content.bottom(), grid.ymin, grid.ymax, m.d);
  return slice;
}

void Renderer::DrawGridShape(QPainter& painter, const DisplayObject& object, const Shape& shape,
                             const ColorTransform& cxform) {
  const GridSlice& grid = *grid_;
  const QTransform child = ToQTransform(object.matrix);
  // Fills keep the linear scaling of the sprite; only their outlines are sliced.
  const QTransform brush_space = child * QTransform::fromScale(grid.x.scale, grid.y.scale);
  auto sliced = [&](const QPainterPath& path) {
    QPainterPath mapped = path;
    for (int i = 0; i < mapped.elementCount(); ++i) {
      const QPointF p = child.map(QPointF(mapped.elementAt(i)));
      mapped.setElementPositionAt(i, grid.x.Map(p.x()), grid.y.Map(p.y()));
    }
    return mapped;
  };
  painter.setTransform(grid.outer);
  PaintGeometry(painter, Geometry(shape), shape, cxform, grid.outer, sliced, brush_space);
}

}  // namespace gleam::player

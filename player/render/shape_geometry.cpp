/*
 * Turns a shape's contours into Qt paths. There is one path per fill and one per stroke, grouped
 * by layer, plus a single mask path that gathers every fill contour.
 */
#include "player/render/shape_geometry.h"

namespace gleam::player {
namespace {

// Quadratic segments keep their control point; `close` adds the edge back to the start.
void AddContour(QPainterPath& path, const Contour& contour, bool close) {
  path.moveTo(contour.start_x, contour.start_y);
  for (const Segment& s : contour.segments) {
    if (s.curved)
      path.quadTo(s.control_x, s.control_y, s.x, s.y);
    else
      path.lineTo(s.x, s.y);
  }
  if (close) path.closeSubpath();
}

}  // namespace

ShapeGeometry BuildShapeGeometry(const Shape& shape) {
  ShapeGeometry geometry;
  geometry.mask.setFillRule(Qt::WindingFill);
  for (const ShapeLayer& layer : shape.layers) {
    ShapeGeometry::Layer out;
    for (const FillPath& fill : layer.fills) {
      QPainterPath path;
      path.setFillRule(shape.nonzero_winding ? Qt::WindingFill : Qt::OddEvenFill);
      for (const Contour& contour : fill.contours) {
        AddContour(path, contour, true);
        // The mask takes the same closed contours under the winding rule, so overlapping fills of
        // different styles add up to their union.
        AddContour(geometry.mask, contour, true);
      }
      out.fills.push_back({fill.style, std::move(path)});
    }
    for (const StrokePath& stroke : layer.strokes) {
      QPainterPath path;
      for (const Contour& contour : stroke.contours) AddContour(path, contour, contour.closed);
      out.strokes.push_back({stroke.style, std::move(path)});
    }
    geometry.layers.push_back(std::move(out));
  }
  return geometry;
}

}  // namespace gleam::player

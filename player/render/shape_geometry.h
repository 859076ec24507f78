#pragma once

#include <QPainterPath>
#include <vector>

#include "player/shape.h"

namespace gleam::player {

// The paths of a shape in twips, built once per shape and reused for every frame.
struct ShapeGeometry {
  struct FillEntry {
    std::size_t style;
    QPainterPath path;
  };
  struct StrokeEntry {
    std::size_t style;
    QPainterPath path;
  };
  struct Layer {
    std::vector<FillEntry> fills;
    std::vector<StrokeEntry> strokes;
  };
  std::vector<Layer> layers;
  QPainterPath mask;  // the union of all fill areas (winding rule), used when the shape masks
};

ShapeGeometry BuildShapeGeometry(const Shape& shape);

}  // namespace gleam::player

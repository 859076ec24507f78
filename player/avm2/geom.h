#pragma once

#include "player/avm2/builtins.h"

namespace gleam::avm2 {

// A rectangle in pixels, as flash.geom.Rectangle holds it.
struct Box {
  double x = 0, y = 0, width = 0, height = 0;
};

void InstallGeomClasses(VM& vm);  // flash.geom.Point and Rectangle
Value MakePoint(VM& vm, double x, double y);
Value MakeRectangle(VM& vm, const Box& box);
// The x and y of a point argument; TypeError 2007 for null.
void ReadPoint(VM& vm, const Value& point, double* x, double* y);

}  // namespace gleam::avm2

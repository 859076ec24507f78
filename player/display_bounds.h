#pragma once

#include "player/geometry.h"
#include "player/stage.h"

namespace gleam::player {

// A rectangle in twips with fractional edges; empty until something is included.
struct BoundsBox {
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  bool empty = true;

  void Include(double x, double y);
  void Include(const BoundsBox& other);
  // The box of `rect` mapped through `m`.
  void IncludeMapped(const TwipsRect& rect, const Matrix& m);
};

// The inverse of an affine transform; the identity when it has none.
Matrix Inverse(const Matrix& m);
// Maps a point through `m`.
void MapPoint(const Matrix& m, double& x, double& y);
// The transform from `object`'s own space to the stage (its matrix and its parents').
Matrix ConcatenatedMatrix(const DisplayObject& object);
// The box of `object`'s content (its character, its children) in the space `to` maps its own
// space into. Masks' contents count; objects nested beyond the sprite limit do not.
BoundsBox ContentBounds(const DisplayObject& object, const Matrix& to);

}  // namespace gleam::player

#pragma once

#include <cstddef>
#include <optional>

#include "player/shape.h"

namespace gleam::player {

// What scripts draw into a clip (beneath its children): a shape built from pen moves, with a
// fill and a line style at any time. Every fill is its own layer, so later fills cover
// earlier ones as they were drawn; lines drawn with a fill belong to its layer.
class Drawing {
 public:
  // The most edges one clip's drawing keeps; further ones are dropped.
  static constexpr std::size_t kMaxEdges = kMaxShapeEdges;

  const Shape& shape() const { return shape_; }
  bool empty() const { return shape_.layers.empty(); }
  // Where the pen is, in twips.
  std::int32_t pen_x() const { return pen_x_; }
  std::int32_t pen_y() const { return pen_y_; }

  void Clear();
  void MoveTo(double x, double y);  // twips
  void LineTo(double x, double y);
  void CurveTo(double control_x, double control_y, double x, double y);
  // Starts a fill (ending the one before); the pen's contour is closed at endFill.
  void BeginFill(const FillStyle& fill);
  void EndFill();
  // A line style for the lines that follow; nothing stops drawing lines.
  void SetLineStyle(const std::optional<LineStyle>& line);

 private:
  ShapeLayer& Layer();
  Contour* CurrentFillContour();
  Contour* CurrentStrokeContour();
  void AddSegment(const Segment& segment);
  void Include(double x, double y, double margin);
  void CloseFill();

  Shape shape_;
  std::int32_t pen_x_ = 0, pen_y_ = 0;
  std::optional<std::size_t> fill_;  // index into the last layer's fills
  std::optional<std::size_t> line_;  // index into line_styles
  bool stroke_open_ = false;         // the last stroke contour continues at the pen
  bool fill_open_ = false;           // the last fill contour continues at the pen
  std::size_t edges_ = 0;
  bool has_bounds_ = false;
};

}  // namespace gleam::player

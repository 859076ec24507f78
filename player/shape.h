#pragma once

#include <cstdint>
#include <vector>

#include "player/geometry.h"

namespace gleam::player {

class SwfReader;

enum class FillKind { kSolid, kLinearGradient, kRadialGradient, kFocalGradient, kBitmap };
enum class SpreadMode { kPad = 0, kReflect = 1, kRepeat = 2 };
enum class InterpolationMode { kNormalRgb = 0, kLinearRgb = 1 };

struct GradientStop {
  double position = 0.0;  // 0..1 (ratio / 255)
  Rgba colour;
};

struct FillStyle {
  FillKind kind = FillKind::kSolid;
  Rgba colour;
  // Gradients: maps the gradient square (-16384..16384 twips) into shape space.
  // Bitmaps: maps bitmap pixels into shape space (twips).
  Matrix matrix;
  std::vector<GradientStop> stops;
  SpreadMode spread = SpreadMode::kPad;
  InterpolationMode interpolation = InterpolationMode::kNormalRgb;
  double focal = 0.0;  // -1..1
  std::uint16_t bitmap_id = 0;
  bool repeating = true;
  bool smoothed = true;
};

enum class CapStyle { kRound = 0, kNone = 1, kSquare = 2 };
enum class JoinStyle { kRound = 0, kBevel = 1, kMiter = 2 };

struct LineStyle {
  std::uint16_t width = 0;  // twips
  Rgba colour;
  CapStyle start_cap = CapStyle::kRound;
  CapStyle end_cap = CapStyle::kRound;
  JoinStyle join = JoinStyle::kRound;
  double miter_limit = 3.0;
  bool no_hscale = false;
  bool no_vscale = false;
  bool has_fill = false;
  FillStyle fill;
};

// One segment of a contour, from the previous point to (x, y); a curve is a quadratic
// Bezier through the control point.
struct Segment {
  bool curved = false;
  std::int32_t control_x = 0, control_y = 0;
  std::int32_t x = 0, y = 0;
};

struct Contour {
  std::int32_t start_x = 0, start_y = 0;
  std::vector<Segment> segments;
  bool closed = false;  // ends where it starts
};

// The area of one fill style: closed contours built from the edges that have the style on
// either side (fill1 edges as drawn, fill0 edges reversed).
struct FillPath {
  std::size_t style = 0;  // index into Shape::fill_styles
  std::vector<Contour> contours;
};

// The strokes of one line style, in drawing order.
struct StrokePath {
  std::size_t style = 0;  // index into Shape::line_styles
  std::vector<Contour> contours;
};

// The fills and strokes of one style group, drawn fills first, then strokes.
struct ShapeLayer {
  std::vector<FillPath> fills;
  std::vector<StrokePath> strokes;
};

struct Shape {
  TwipsRect bounds;
  bool nonzero_winding = false;
  std::vector<FillStyle> fill_styles;
  std::vector<LineStyle> line_styles;
  std::vector<ShapeLayer> layers;
};

// Limits that keep hostile shapes bounded.
inline constexpr std::size_t kMaxShapeEdges = 1'000'000;
inline constexpr std::size_t kMaxGradientStops = 15;

// Reads a DefineShape body after the character id (bounds, styles, records) for shape
// version 1..4 (DefineShape..DefineShape4).
Shape ParseShape(SwfReader& reader, int version);

// Reads a FILLSTYLE record; shared with line styles.
FillStyle ParseFillStyle(SwfReader& reader, int version);

}  // namespace gleam::player

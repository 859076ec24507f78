/*
 * Builds a Shape from script pen commands. Coordinates are rounded to whole twips. Each segment
 * goes into the open contour of the current fill and also into the open contour of the current
 * line style, so one edge can be both filled and stroked. BeginFill adds a fill style in a new
 * layer; EndFill closes that fill's contour and brings the pen back to its start. The shape's
 * bounds grow with every styled segment, widened by half the line width.
 */
#include "player/drawing.h"

#include <algorithm>
#include <cmath>

namespace gleam::player {
namespace {

// Non-finite input becomes 0, and the clamp keeps the rounded value within int32 before the cast.
std::int32_t ToTwips(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(std::round(value), -1.0e9, 1.0e9));
}

}  // namespace

// Resetting the whole object also clears the edge count, the bounds flag and the pen.
void Drawing::Clear() {
  *this = Drawing();
}

ShapeLayer& Drawing::Layer() {
  // Lines drawn before any fill still need a layer, so one is created on first use.
  if (shape_.layers.empty()) shape_.layers.emplace_back();
  return shape_.layers.back();
}

void Drawing::MoveTo(double x, double y) {
  pen_x_ = ToTwips(x);
  pen_y_ = ToTwips(y);
  stroke_open_ = false;
  if (fill_) {
    // Moving inside a fill closes the contour drawn so far and starts another.
    CloseFill();
    fill_open_ = false;
  }
}

// A new contour starts at the pen when none is open, as happens after MoveTo or BeginFill.
Contour* Drawing::CurrentFillContour() {
  if (!fill_) return nullptr;
  FillPath& path = Layer().fills[*fill_];
  if (!fill_open_ || path.contours.empty()) {
    path.contours.push_back(Contour{pen_x_, pen_y_, {}, false});
    fill_open_ = true;
  }
  return &path.contours.back();
}

Contour* Drawing::CurrentStrokeContour() {
  if (!line_) return nullptr;
  ShapeLayer& layer = Layer();
  // A change of line style starts a new stroke path. Every SetLineStyle call pushes a new index,
  // so each call begins a new path.
  if (layer.strokes.empty() || layer.strokes.back().style != *line_) {
    layer.strokes.push_back(StrokePath{*line_, {}});
    stroke_open_ = false;
  }
  StrokePath& path = layer.strokes.back();
  if (!stroke_open_ || path.contours.empty()) {
    path.contours.push_back(Contour{pen_x_, pen_y_, {}, false});
    stroke_open_ = true;
  }
  return &path.contours.back();
}

void Drawing::Include(double x, double y, double margin) {
  const auto lo = [&](double v) { return static_cast<std::int32_t>(std::floor(v - margin)); };
  const auto hi = [&](double v) { return static_cast<std::int32_t>(std::ceil(v + margin)); };
  TwipsRect& b = shape_.bounds;
  if (!has_bounds_) {
    b = {lo(x), hi(x), lo(y), hi(y)};
    has_bounds_ = true;
    return;
  }
  b.xmin = std::min(b.xmin, lo(x));
  b.xmax = std::max(b.xmax, hi(x));
  b.ymin = std::min(b.ymin, lo(y));
  b.ymax = std::max(b.ymax, hi(y));
}

void Drawing::AddSegment(const Segment& segment) {
  // After kMaxEdges, segments are dropped and the pen stays where it is.
  if (edges_ >= kMaxEdges) return;
  ++edges_;
  const double margin = line_ ? shape_.line_styles[*line_].width / 2.0 : 0.0;
  // Segments drawn with neither a fill nor a line move the pen but leave the bounds alone.
  if (fill_ || line_) {
    Include(pen_x_, pen_y_, margin);
    if (segment.curved) Include(segment.control_x, segment.control_y, margin);
    Include(segment.x, segment.y, margin);
  }
  if (Contour* contour = CurrentFillContour()) contour->segments.push_back(segment);
  if (Contour* contour = CurrentStrokeContour()) contour->segments.push_back(segment);
  pen_x_ = segment.x;
  pen_y_ = segment.y;
}

void Drawing::LineTo(double x, double y) {
  AddSegment(Segment{false, 0, 0, ToTwips(x), ToTwips(y)});
}

void Drawing::CurveTo(double control_x, double control_y, double x, double y) {
  AddSegment(Segment{true, ToTwips(control_x), ToTwips(control_y), ToTwips(x), ToTwips(y)});
}

void Drawing::CloseFill() {
  if (!fill_) return;
  FillPath& path = Layer().fills[*fill_];
  if (path.contours.empty()) return;
  Contour& contour = path.contours.back();
  // A contour with no segments is removed instead of being closed.
  if (contour.segments.empty()) {
    path.contours.pop_back();
    return;
  }
  const Segment& last = contour.segments.back();
  // The closing edge goes on the stroke only while its contour is open at the pen.
  if (last.x != contour.start_x || last.y != contour.start_y) {
    // The fill closes with an edge back to its start, stroked in the current line style.
    const Segment closing{false, 0, 0, contour.start_x, contour.start_y};
    contour.segments.push_back(closing);
    if (line_ && stroke_open_) Layer().strokes.back().contours.back().segments.push_back(closing);
  }
  contour.closed = true;
}

void Drawing::BeginFill(const FillStyle& fill) {
  // The previous fill is closed first, so its contour is finished before the new layer takes over.
  EndFill();
  shape_.fill_styles.push_back(fill);
  shape_.layers.emplace_back();
  // The new layer holds only this fill, so its index there is 0.
  Layer().fills.push_back(FillPath{shape_.fill_styles.size() - 1, {}});
  fill_ = 0;
  fill_open_ = false;
  stroke_open_ = false;
}

void Drawing::EndFill() {
  if (!fill_) return;
  CloseFill();
  // CloseFill may have removed an empty last contour, so the count is read afresh.
  const std::size_t contour_count = Layer().fills[*fill_].contours.size();
  if (contour_count > 0) {
    const Contour& contour = Layer().fills[*fill_].contours.back();
    // The pen returns to where the fill began.
    pen_x_ = contour.start_x;
    pen_y_ = contour.start_y;
  }
  fill_.reset();
  fill_open_ = false;
  stroke_open_ = false;
}

void Drawing::SetLineStyle(const std::optional<LineStyle>& line) {
  stroke_open_ = false;
  if (!line) {
    line_.reset();
    return;
  }
  // Each call appends a style, even one equal to an earlier style; `line_` indexes the newest.
  shape_.line_styles.push_back(*line);
  line_ = shape_.line_styles.size() - 1;
}

}  // namespace gleam::player

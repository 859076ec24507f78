#include "player/render/paint_styles.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_map>

#include "player/render/qt_convert.h"

namespace gleam::player {
namespace {

constexpr double kGradientHalfSize = 16384.0;  // the gradient square spans -16384..16384 twips

double ToLinear(double v) {
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double ToSrgb(double v) {
  return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// The colour `step` of `steps` along the way from `a` to `b`. The player builds its ramp in
// whole levels rounded down (towards the lower level), so an entry short of the next stop
// never takes that stop's level.
Rgba Mix(Rgba a, Rgba b, int step, int steps, InterpolationMode mode) {
  const double t = static_cast<double>(step) / steps;
  auto lerp = [step, steps](int x, int y) {
    const int change = (y - x) * step;
    return static_cast<std::uint8_t>(x + (change >= 0 ? change / steps : -((-change + steps - 1) / steps)));
  };
  auto lerp_linear = [t](int x, int y) {
    const double v = ToSrgb(ToLinear(x / 255.0) * (1 - t) + ToLinear(y / 255.0) * t);
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
  };
  if (mode == InterpolationMode::kLinearRgb)
    return {lerp_linear(a.r, b.r), lerp_linear(a.g, b.g), lerp_linear(a.b, b.b), lerp(a.a, b.a)};
  return {lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a)};
}

// The gradient as 256 colours, one per ratio, the way the player's colour ramp is built:
// before the first stop its colour, after the last stop its colour, and in between the
// first pair of neighbouring stops (in file order) whose ratios enclose the entry. This
// decides equal and falling ratios the way movies expect.
std::array<Rgba, 256> BuildRamp(const FillStyle& fill, const ColorTransform& cxform) {
  std::vector<Rgba> colours;
  std::vector<int> ratios;
  int previous_ratio = -1;
  for (const GradientStop& stop : fill.stops) {
    colours.push_back(cxform.Apply(stop.colour));
    const int ratio = static_cast<int>(std::lround(stop.position * 255.0));
    // A run of stops sharing one ratio takes consecutive entries of the ramp, so each of
    // them shows as a ring one entry wide.
    const bool repeats = ratio == previous_ratio;
    previous_ratio = ratio;
    ratios.push_back(repeats ? std::min(255, ratios.back() + 1) : ratio);
  }
  std::array<Rgba, 256> ramp;
  for (int i = 0; i < 256; ++i) {
    Rgba colour = i < ratios.front() ? colours.front() : colours.back();
    if (i >= ratios.front()) {
      for (std::size_t k = 0; k + 1 < ratios.size(); ++k) {
        if (ratios[k] <= i && i <= ratios[k + 1]) {
          const int span = ratios[k + 1] - ratios[k];
          colour = span == 0 ? colours[k + 1]
                             : Mix(colours[k], colours[k + 1], i - ratios[k], span, fill.interpolation);
          break;
        }
      }
    }
    ramp[static_cast<std::size_t>(i)] = colour;
  }
  return ramp;
}

// Where entry `i` of the ramp begins along the gradient (0 = its start, 1 = its edge). The
// player looks a linear gradient's position up as the nearest of 256 equal steps, and a radial
// gradient's distance from the centre as one of 255 steps, truncated, so a radial ramp's last
// entry only shows past the edge.
double EntryStart(int i, FillKind kind) {
  return kind == FillKind::kLinearGradient ? (i - 0.5) / 256.0 : i / 255.0;
}

// The ramp as gradient stops: every entry is a flat step, so a ring one entry wide keeps its
// colour instead of fading into its neighbours.
QGradientStops MakeStops(const FillStyle& fill, const ColorTransform& cxform) {
  QGradientStops stops;
  if (fill.stops.empty()) return stops;
  if (fill.stops.size() == 1) {
    stops.append({0.0, ToQColor(cxform.Apply(fill.stops.front().colour))});
    return stops;
  }
  constexpr double kStepEdge = 1e-5;
  const std::array<Rgba, 256> ramp = BuildRamp(fill, cxform);
  stops.reserve(2 * 256);
  for (int i = 0; i < 256; ++i) {
    const QColor entry = ToQColor(ramp[static_cast<std::size_t>(i)]);
    const double end = i < 255 ? EntryStart(i + 1, fill.kind) : 1.0;
    stops.append({std::max(0.0, EntryStart(i, fill.kind)), entry});
    stops.append({end < 1.0 ? end - kStepEdge : 1.0, entry});
  }
  return stops;
}

QGradient::Spread ToSpread(SpreadMode mode) {
  switch (mode) {
    case SpreadMode::kReflect: return QGradient::ReflectSpread;
    case SpreadMode::kRepeat: return QGradient::RepeatSpread;
    default: return QGradient::PadSpread;
  }
}

// The brush of a gradient in its own square, before the fill's matrix; no brush without stops.
QBrush MakeGradientBrush(const FillStyle& fill, const ColorTransform& cxform) {
  const QGradientStops stops = MakeStops(fill, cxform);
  if (stops.isEmpty()) return QBrush();
  if (stops.size() == 1) return QBrush(stops.front().second);
  QGradient gradient;
  if (fill.kind == FillKind::kLinearGradient) {
    gradient = QLinearGradient(-kGradientHalfSize, 0, kGradientHalfSize, 0);
  } else {
    const double focal = fill.kind == FillKind::kFocalGradient ? fill.focal * kGradientHalfSize : 0.0;
    gradient = QRadialGradient(QPointF(0, 0), kGradientHalfSize, QPointF(focal, 0));
  }
  gradient.setStops(stops);
  gradient.setSpread(ToSpread(fill.spread));
  return QBrush(gradient);
}

// Building a ramp of 512 stops costs more than drawing a small shape, and the same gradients
// come back every frame, so finished brushes are kept by what they show: kind, spread,
// interpolation, focal point and the stops as coloured by the transform.
QBrush GradientBrush(const FillStyle& fill, const ColorTransform& cxform) {
  constexpr std::size_t kMaxCachedGradients = 512;
  thread_local std::unordered_map<std::string, QBrush> cache;
  std::string key;
  key.reserve(16 + fill.stops.size() * 12);
  auto append = [&key](const auto& value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
  };
  append(fill.kind);
  append(fill.spread);
  append(fill.interpolation);
  append(fill.focal);
  for (const GradientStop& stop : fill.stops) {
    append(stop.position);
    const Rgba colour = cxform.Apply(stop.colour);
    append(colour.r);
    append(colour.g);
    append(colour.b);
    append(colour.a);
  }
  if (const auto it = cache.find(key); it != cache.end()) return it->second;
  if (cache.size() >= kMaxCachedGradients) cache.clear();
  return cache.emplace(std::move(key), MakeGradientBrush(fill, cxform)).first->second;
}

// How many bitmap pixels a clipped bitmap fill must reach past the bitmap's edges to cover
// `extent` (shape twips) under the fill's matrix.
int ClampReach(const FillStyle& fill, const QSize& size, const QRectF& extent) {
  if (extent.isEmpty()) return 0;
  bool invertible = false;
  const QTransform to_bitmap = ToQTransform(fill.matrix).inverted(&invertible);
  if (!invertible) return 0;
  const QRectF area = to_bitmap.mapRect(extent);
  const double reach =
      std::max({-area.left(), -area.top(), area.right() - size.width(), area.bottom() - size.height(), 0.0});
  return std::isfinite(reach) ? static_cast<int>(std::min(std::ceil(reach), 1e6)) + 1 : 0;
}

}  // namespace

DeviceScale DeviceScale::Of(const QTransform& t) {
  return {std::sqrt(std::abs(t.determinant())), std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22())};
}

std::optional<QBrush> MakeBrush(const FillStyle& fill, const ColorTransform& cxform, BitmapImages& bitmaps,
                                const QRectF& extent) {
  switch (fill.kind) {
    case FillKind::kSolid: return QBrush(ToQColor(cxform.Apply(fill.colour)));
    case FillKind::kLinearGradient:
    case FillKind::kRadialGradient:
    case FillKind::kFocalGradient: {
      QBrush brush = GradientBrush(fill, cxform);
      if (brush.style() == Qt::NoBrush) return std::nullopt;
      if (brush.gradient()) brush.setTransform(ToQTransform(fill.matrix));
      return brush;
    }
    case FillKind::kBitmap: {
      int border = 0;
      if (!fill.repeating) border = ClampReach(fill, bitmaps.Get(fill.bitmap_id).size(), extent);
      const QImage& image = fill.repeating ? bitmaps.GetTransformed(fill.bitmap_id, cxform)
                                           : bitmaps.GetClamped(fill.bitmap_id, cxform, border);
      if (image.isNull()) return std::nullopt;
      QBrush brush(image);
      brush.setTransform(QTransform::fromTranslate(-border, -border) * ToQTransform(fill.matrix));
      return brush;
    }
  }
  return std::nullopt;
}

std::optional<QPen> MakePen(const LineStyle& line, const ColorTransform& cxform, BitmapImages& bitmaps,
                            const DeviceScale& device_scale, double stage_scale) {
  QBrush brush;
  if (line.has_fill) {
    auto filled = MakeBrush(line.fill, cxform, bitmaps);
    if (!filled) return std::nullopt;
    brush = *filled;
  } else {
    brush = QBrush(ToQColor(cxform.Apply(line.colour)));
  }
  QPen pen(brush, line.width);
  // No-scale flags: the width ignores the object's horizontal and/or vertical scale (the
  // stage's own scale still applies); the pen is then a device-space (cosmetic) one.
  double device_width = line.width * device_scale.uniform;
  const bool no_scale = line.no_hscale || line.no_vscale;
  if (line.no_hscale && line.no_vscale)
    device_width = line.width * stage_scale;
  else if (line.no_hscale)
    device_width = line.width * device_scale.vertical;
  else if (line.no_vscale)
    device_width = line.width * device_scale.horizontal;
  if (no_scale || device_width < 1.0) {
    pen.setCosmetic(true);
    pen.setWidthF(std::max(1.0, device_width));
  }
  pen.setCapStyle(line.start_cap == CapStyle::kNone     ? Qt::FlatCap
                  : line.start_cap == CapStyle::kSquare ? Qt::SquareCap
                                                        : Qt::RoundCap);
  switch (line.join) {
    case JoinStyle::kBevel: pen.setJoinStyle(Qt::BevelJoin); break;
    case JoinStyle::kMiter:
      pen.setJoinStyle(Qt::MiterJoin);
      pen.setMiterLimit(std::max(1.0, line.miter_limit));
      break;
    default: pen.setJoinStyle(Qt::RoundJoin);
  }
  return pen;
}

}  // namespace gleam::player

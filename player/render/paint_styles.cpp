#include "player/render/paint_styles.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "player/render/qt_convert.h"

namespace gleam::player {
namespace {

constexpr double kGradientHalfSize = 16384.0;  // the gradient square spans -16384..16384 twips

double ToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double ToSrgb(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

QColor MixLinearRgb(const QColor& a, const QColor& b, double t) {
  auto mix = [t](int x, int y) {
    const double v = ToSrgb(ToLinear(x / 255.0) * (1 - t) + ToLinear(y / 255.0) * t);
    return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
  };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                static_cast<int>(std::lround(a.alpha() * (1 - t) + b.alpha() * t)));
}

QGradientStops MakeStops(const FillStyle& fill, const ColorTransform& cxform) {
  QGradientStops stops;
  double previous = -1.0;
  for (const GradientStop& stop : fill.stops) {
    // Positions must rise: equal or falling ratios become a hard step just after the last.
    double position = std::max(stop.position, previous + 1e-6);
    if (position > 1.0) position = 1.0;
    if (!stops.isEmpty() && position <= stops.back().first) {
      stops.back().second = ToQColor(cxform.Apply(stop.colour));
      continue;
    }
    stops.append({position, ToQColor(cxform.Apply(stop.colour))});
    previous = position;
  }
  if (fill.interpolation == InterpolationMode::kLinearRgb && stops.size() > 1) {
    QGradientStops fine;
    constexpr int kSteps = 16;
    for (qsizetype i = 0; i + 1 < stops.size(); ++i) {
      for (int k = 0; k < kSteps; ++k) {
        const double t = static_cast<double>(k) / kSteps;
        fine.append({stops[i].first + (stops[i + 1].first - stops[i].first) * t,
                     MixLinearRgb(stops[i].second, stops[i + 1].second, t)});
      }
    }
    fine.append(stops.back());
    stops = fine;
  }
  return stops;
}

QGradient::Spread ToSpread(SpreadMode mode) {
  switch (mode) {
    case SpreadMode::kReflect:
      return QGradient::ReflectSpread;
    case SpreadMode::kRepeat:
      return QGradient::RepeatSpread;
    default:
      return QGradient::PadSpread;
  }
}

}  // namespace

std::optional<QBrush> MakeBrush(const FillStyle& fill, const ColorTransform& cxform, BitmapImages& bitmaps) {
  switch (fill.kind) {
    case FillKind::kSolid:
      return QBrush(ToQColor(cxform.Apply(fill.colour)));
    case FillKind::kLinearGradient:
    case FillKind::kRadialGradient:
    case FillKind::kFocalGradient: {
      const QGradientStops stops = MakeStops(fill, cxform);
      if (stops.isEmpty()) return std::nullopt;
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
      QBrush brush(gradient);
      brush.setTransform(ToQTransform(fill.matrix));
      return brush;
    }
    case FillKind::kBitmap: {
      const QImage& image = bitmaps.GetTransformed(fill.bitmap_id, cxform);
      if (image.isNull()) return std::nullopt;
      QBrush brush(image);
      brush.setTransform(ToQTransform(fill.matrix));
      return brush;
    }
  }
  return std::nullopt;
}

std::optional<QPen> MakePen(const LineStyle& line, const ColorTransform& cxform, BitmapImages& bitmaps,
                            double device_scale, double stage_scale) {
  QBrush brush;
  if (line.has_fill) {
    auto filled = MakeBrush(line.fill, cxform, bitmaps);
    if (!filled) return std::nullopt;
    brush = *filled;
  } else {
    brush = QBrush(ToQColor(cxform.Apply(line.colour)));
  }
  QPen pen(brush, line.width);
  const bool no_scale = line.no_hscale || line.no_vscale;
  const double device_width = no_scale ? line.width * stage_scale : line.width * device_scale;
  if (no_scale || device_width < 1.0) {
    pen.setCosmetic(true);
    pen.setWidthF(std::max(1.0, device_width));
  }
  pen.setCapStyle(line.start_cap == CapStyle::kNone     ? Qt::FlatCap
                  : line.start_cap == CapStyle::kSquare ? Qt::SquareCap
                                                        : Qt::RoundCap);
  switch (line.join) {
    case JoinStyle::kBevel:
      pen.setJoinStyle(Qt::BevelJoin);
      break;
    case JoinStyle::kMiter:
      pen.setJoinStyle(Qt::MiterJoin);
      pen.setMiterLimit(std::max(1.0, line.miter_limit));
      break;
    default:
      pen.setJoinStyle(Qt::RoundJoin);
  }
  return pen;
}

}  // namespace gleam::player

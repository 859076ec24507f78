#pragma once

#include <QBrush>
#include <QPen>
#include <optional>

#include "player/render/bitmap_images.h"
#include "player/shape.h"

namespace gleam::player {

// The brush for a fill style under a colour transform; nullopt when nothing is drawn (a
// gradient without stops, a missing bitmap). `extent`, in the shape's twips, is the area the
// brush must cover when known: a clipped bitmap repeats its edge pixels over all of it.
std::optional<QBrush> MakeBrush(const FillStyle& fill, const ColorTransform& cxform, BitmapImages& bitmaps,
                                const QRectF& extent = {});

// How many device pixels one twip of a shape's space spans: overall, along x, along y.
struct DeviceScale {
  double uniform = 1.0;
  double horizontal = 1.0;
  double vertical = 1.0;
  static DeviceScale Of(const QTransform& t);
};

// The pen for a line style; lines thinner than one device pixel are drawn one pixel wide.
// `stage_scale` is the device scale of the stage alone.
std::optional<QPen> MakePen(const LineStyle& line, const ColorTransform& cxform, BitmapImages& bitmaps,
                            const DeviceScale& device_scale, double stage_scale);

}  // namespace gleam::player

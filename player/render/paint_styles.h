#pragma once

#include <QBrush>
#include <QPen>
#include <optional>

#include "player/render/bitmap_images.h"
#include "player/shape.h"

namespace gleam::player {

// The brush for a fill style under a colour transform; nullopt when nothing is drawn (a
// gradient without stops, a missing bitmap).
std::optional<QBrush> MakeBrush(const FillStyle& fill, const ColorTransform& cxform, BitmapImages& bitmaps);

// The pen for a line style. `device_scale` is how many device pixels one twip of the
// shape's space spans; lines thinner than one pixel are drawn one pixel wide.
std::optional<QPen> MakePen(const LineStyle& line, const ColorTransform& cxform, BitmapImages& bitmaps,
                            double device_scale, double stage_scale);

}  // namespace gleam::player

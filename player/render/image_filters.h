#pragma once

#include <QImage>
#include <vector>

#include "player/display_effects.h"

namespace gleam::player {

// Applies a PlaceObject3 filter to a layer (premultiplied ARGB32). `pixels_per_unit` is how
// many layer pixels one stage pixel spans, which scales blur sizes and distances.
void ApplyFilter(QImage& layer, const Filter& filter, double pixels_per_unit);

// Box blur of the layer, `passes` times, boxes `width_x` by `width_y` pixels wide.
void BoxBlur(QImage& layer, double width_x, double width_y, int passes);

// Draws `layer` onto the painter's device with a blend mode, its top-left pixel at `origin`
// (device coordinates).
void CompositeLayer(QPainter& painter, const QImage& layer, BlendMode mode, QPoint origin = {});

}  // namespace gleam::player

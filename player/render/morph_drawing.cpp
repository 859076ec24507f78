#include "player/render/paint_styles.h"
#include "player/render/renderer.h"
#include "player/swf_error.h"

namespace gleam::player {

void Renderer::DrawMorph(QPainter& painter, const DisplayObject& object, const MorphShapeCharacter& morph,
                         const QTransform& transform, const ColorTransform& cxform) {
  const std::uint32_t key = (std::uint32_t{object.character_id} << 16) | object.ratio;
  auto it = morphs_.find(key);
  if (it == morphs_.end()) {
    // Many ratios of one morph are shown in turn; keep the cache from growing without end.
    if (morphs_.size() > 4096) morphs_.clear();
    Shape shape;
    try {
      shape = MorphAt(morph, object.ratio / 65535.0);
    } catch (const SwfError&) {
      shape = Shape{};
    }
    ShapeGeometry geometry = BuildShapeGeometry(shape);
    it = morphs_.emplace(key, std::make_pair(std::move(shape), std::move(geometry))).first;
  }
  const Shape& shape = it->second.first;
  const ShapeGeometry& geometry = it->second.second;
  painter.setTransform(transform);
  const DeviceScale device_scale = DeviceScale::Of(transform);
  for (const ShapeGeometry::Layer& layer : geometry.layers) {
    for (const auto& fill : layer.fills) {
      if (fill.style >= shape.fill_styles.size()) continue;
      if (auto brush = MakeBrush(shape.fill_styles[fill.style], cxform, bitmaps_)) painter.fillPath(fill.path, *brush);
    }
    for (const auto& stroke : layer.strokes) {
      if (stroke.style >= shape.line_styles.size()) continue;
      auto pen = MakePen(shape.line_styles[stroke.style], cxform, bitmaps_, device_scale, stage_scale_);
      if (pen) painter.strokePath(stroke.path, *pen);
    }
  }
}

}  // namespace gleam::player

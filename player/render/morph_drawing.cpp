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
  painter.setTransform(transform);
  PaintGeometry(painter, it->second.second, it->second.first, cxform, transform);
}

}  // namespace gleam::player

#include "player/render/renderer.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "player/render/paint_styles.h"
#include "player/render/qt_convert.h"

namespace gleam::player {
namespace {

struct ActiveMask {
  std::uint16_t until_depth;
  QPainterPath area;  // device pixels
};

// Applies the intersection of the active masks as the painter's clip.
void ApplyMasks(QPainter& painter, const std::vector<ActiveMask>& masks, int& saved) {
  while (saved > 0) {
    painter.restore();
    --saved;
  }
  for (const ActiveMask& mask : masks) {
    painter.save();
    ++saved;
    painter.setTransform(QTransform());
    painter.setClipPath(mask.area, Qt::IntersectClip);
  }
}

// A cached bitmap is drawn at whole device pixels: the parent transform moved so that the
// object's origin lands on a pixel corner.
QTransform SnappedToPixels(const DisplayObject& object, const QTransform& parent) {
  const QTransform placed = ToQTransform(object.matrix) * parent;
  const double dx = std::round(placed.dx()) - placed.dx(), dy = std::round(placed.dy()) - placed.dy();
  if (!std::isfinite(dx) || !std::isfinite(dy)) return parent;
  return parent * QTransform::fromTranslate(dx, dy);
}

}  // namespace

const ShapeGeometry& Renderer::Geometry(std::uint16_t id, const Shape& shape) {
  auto it = geometry_.find(id);
  if (it == geometry_.end()) it = geometry_.emplace(id, BuildShapeGeometry(shape)).first;
  return it->second;
}

void Renderer::Render(const Stage& stage, QImage& target, const QTransform& stage_to_device,
                      QColor background, StageQuality quality) {
  target.fill(background);
  QPainter painter(&target);
  quality_ = quality;
  // Without anti-aliasing QtGui's raster fills exactly the pixels whose centres lie inside a
  // path, which is Flash's rule at one sample per pixel. Layers take these hints over.
  painter.setRenderHint(QPainter::Antialiasing, quality != StageQuality::kLow);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, SmoothsBitmap(true));
  stage_scale_ = DeviceScale::Of(stage_to_device).uniform;
  layers_drawn_ = 0;
  DrawInstance(painter, stage.root(), stage_to_device, ColorTransform{}, 0);
}

void Renderer::DrawInstance(QPainter& painter, const SpriteInstance& instance, const QTransform& transform,
                            const ColorTransform& cxform, int nesting) {
  if (nesting >= kMaxSpriteNesting) return;
  std::vector<ActiveMask> masks;
  int saved = 0;
  for (const auto& [depth, object] : instance.objects) {
    bool changed = false;
    while (!masks.empty()) {
      const auto expired = std::find_if(masks.begin(), masks.end(),
                                        [d = depth](const ActiveMask& m) { return m.until_depth < d; });
      if (expired == masks.end()) break;
      masks.erase(expired);
      changed = true;
    }
    if (object.clip_depth > 0) {
      ActiveMask mask{object.clip_depth, {}};
      mask.area.setFillRule(Qt::WindingFill);
      AddMaskArea(mask.area, object, transform, nesting);
      masks.push_back(std::move(mask));
      changed = true;
    }
    if (changed) ApplyMasks(painter, masks, saved);
    if (object.clip_depth > 0 || !object.visible) continue;
    DrawObject(painter, object, transform, cxform, nesting);
  }
  while (saved-- > 0) painter.restore();
}

void Renderer::DrawObject(QPainter& painter, const DisplayObject& object, const QTransform& unsnapped_parent,
                          const ColorTransform& parent_cxform, int nesting) {
  if (!object.character) return;
  const QTransform parent =
      object.cache_as_bitmap ? SnappedToPixels(object, unsnapped_parent) : unsnapped_parent;
  if (DrawWithEffects(painter, object, parent, parent_cxform, nesting)) return;
  const QTransform transform = ToQTransform(object.matrix) * parent;
  // A filtered object's colour transform applies to the filtered picture (see DrawWithEffects).
  const ColorTransform cxform =
      &object == deferred_cxform_object_ ? parent_cxform : parent_cxform * object.cxform;
  if (const auto* shape = std::get_if<Shape>(object.character)) {
    if (grid_ && grid_->nesting == nesting && grid_->painter == &painter)
      DrawGridShape(painter, object, *shape, cxform);
    else
      DrawShape(painter, object.character_id, *shape, transform, cxform);
  } else if (const auto* sprite = std::get_if<SpriteCharacter>(object.character)) {
    if (!object.sprite) return;
    std::optional<GridSlice> slice;
    if (sprite->scaling_grid) slice = MakeGridSlice(painter, object, *sprite->scaling_grid, parent, nesting);
    const GridSlice* outer_grid = grid_;
    grid_ = slice ? &*slice : nullptr;
    DrawInstance(painter, *object.sprite, transform, cxform, nesting + 1);
    grid_ = outer_grid;
  } else if (const auto* text = std::get_if<TextCharacter>(object.character)) {
    text_.DrawText(painter, *text, transform, cxform);
  } else if (const auto* edit = std::get_if<EditTextCharacter>(object.character)) {
    text_.DrawEditText(painter, *edit, transform, cxform);
  } else if (const auto* morph = std::get_if<MorphShapeCharacter>(object.character)) {
    DrawMorph(painter, object, *morph, transform, cxform);
  }
}

void Renderer::DrawShape(QPainter& painter, std::uint16_t id, const Shape& shape, const QTransform& transform,
                         const ColorTransform& cxform) {
  painter.setTransform(transform);
  PaintGeometry(painter, Geometry(id, shape), shape, cxform, transform);
}

void Renderer::PaintGeometry(QPainter& painter, const ShapeGeometry& geometry, const Shape& shape,
                             const ColorTransform& cxform, const QTransform& device_transform,
                             const PathMap& map_path, const QTransform& brush_space) {
  const DeviceScale device_scale = DeviceScale::Of(device_transform);
  for (const ShapeGeometry::Layer& layer : geometry.layers) {
    for (const auto& fill : layer.fills) {
      if (fill.style >= shape.fill_styles.size()) continue;
      const FillStyle& style = shape.fill_styles[fill.style];
      auto brush = MakeBrush(style, cxform, bitmaps_);
      if (!brush) continue;
      if (!brush_space.isIdentity()) brush->setTransform(brush->transform() * brush_space);
      if (style.kind == FillKind::kBitmap)
        painter.setRenderHint(QPainter::SmoothPixmapTransform, SmoothsBitmap(style.smoothed));
      painter.fillPath(map_path ? map_path(fill.path) : fill.path, *brush);
    }
    for (const auto& stroke : layer.strokes) {
      if (stroke.style >= shape.line_styles.size()) continue;
      auto pen = MakePen(shape.line_styles[stroke.style], cxform, bitmaps_, device_scale, stage_scale_);
      if (!pen) continue;
      Stroke(painter, map_path ? map_path(stroke.path) : stroke.path, *pen);
    }
  }
}

bool Renderer::SmoothsBitmap(bool fill_smoothed) const {
  switch (quality_) {
    case StageQuality::kLow:
    case StageQuality::kMedium: return false;
    case StageQuality::kBest: return true;
    default:
      // Inside a blend or filter layer Flash samples bitmaps smoothed, whatever the fill says.
      return fill_smoothed || layer_depth_ > 0;
  }
}

void Renderer::Stroke(QPainter& painter, const QPainterPath& path, const QPen& pen) const {
  if (painter.testRenderHint(QPainter::Antialiasing)) {
    painter.strokePath(path, pen);
    return;
  }
  // Without anti-aliasing a line covers the pixels whose centres lie inside its outline, as
  // a fill does; QtGui's own aliased lines follow a line-drawing rule of their own. A
  // cosmetic pen's outline is made in device pixels and carried back to the path's space.
  QPainterPathStroker stroker(pen);
  if (!pen.isCosmetic()) {
    painter.fillPath(stroker.createStroke(path), pen.brush());
    return;
  }
  const QTransform to_device = painter.transform();
  bool invertible = false;
  const QTransform from_device = to_device.inverted(&invertible);
  if (!invertible) {
    painter.strokePath(path, pen);
    return;
  }
  stroker.setWidth(pen.widthF());
  painter.fillPath(from_device.map(stroker.createStroke(to_device.map(path))), pen.brush());
}

void Renderer::AddMaskArea(QPainterPath& area, const DisplayObject& object, const QTransform& parent,
                           int nesting) {
  if (!object.character || nesting >= kMaxSpriteNesting) return;
  const QTransform transform = ToQTransform(object.matrix) * parent;
  if (const auto* shape = std::get_if<Shape>(object.character)) {
    area.addPath(transform.map(Geometry(object.character_id, *shape).mask));
  } else if (object.sprite) {
    for (const auto& [depth, child] : object.sprite->objects) {
      if (child.clip_depth == 0) AddMaskArea(area, child, transform, nesting + 1);
    }
  }
}

}  // namespace gleam::player

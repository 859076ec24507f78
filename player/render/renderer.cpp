#include "player/render/renderer.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "player/bitmap_data.h"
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
// object's origin lands on a pixel corner (`tie_shift` is the sliver the whole stage is moved by).
QTransform SnappedToPixels(const DisplayObject& object, const QTransform& parent, double tie_shift) {
  const QTransform placed = ToQTransform(object.matrix) * parent;
  const double x = placed.dx() - tie_shift, y = placed.dy() - tie_shift;
  const double dx = std::round(x) - x, dy = std::round(y) - y;
  if (!std::isfinite(dx) || !std::isfinite(dy)) return parent;
  return parent * QTransform::fromTranslate(dx, dy);
}

// A script's bitmap as an image over its pixels (premultiplied ARGB in both), not copied.
QImage ScriptBitmapImage(const BitmapData& bitmap) {
  return QImage(reinterpret_cast<const uchar*>(bitmap.pixels().data()), bitmap.width(), bitmap.height(),
                bitmap.width() * 4, QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

const ShapeGeometry& Renderer::Geometry(const Shape& shape) {
  auto it = geometry_.find(&shape);
  if (it == geometry_.end()) it = geometry_.emplace(&shape, BuildShapeGeometry(shape)).first;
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
  // A centre exactly on an edge counts as inside on the left and top edges and outside on the
  // right and bottom ones in Flash; QtGui's aliased raster, which places edges on a grid of
  // 1/64 pixel, decides ties the other way round. Moving everything up and left by one step
  // of that grid turns the one rule into the other.
  tie_shift_ = quality == StageQuality::kLow ? -1.0 / 64.0 : 0.0;
  const QTransform device = stage_to_device * QTransform::fromTranslate(tie_shift_, tie_shift_);
  DrawInstance(painter, stage.root(), device, ColorTransform{}, 0);
  for (const auto& [level, root] : stage.levels())
    if (root.visible && root.sprite)
      DrawInstance(painter, *root.sprite, ToQTransform(root.matrix) * device, root.cxform, 0);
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
      object.cache_as_bitmap ? SnappedToPixels(object, unsnapped_parent, tie_shift_) : unsnapped_parent;
  if (DrawWithEffects(painter, object, parent, parent_cxform, nesting)) return;
  const QTransform transform = ToQTransform(object.matrix) * parent;
  // A filtered object's colour transform applies to the filtered picture (see DrawWithEffects).
  const ColorTransform cxform =
      &object == deferred_cxform_object_ ? parent_cxform : parent_cxform * object.cxform;
  if (const auto* shape = std::get_if<Shape>(object.character)) {
    if (grid_ && grid_->nesting == nesting && grid_->painter == &painter)
      DrawGridShape(painter, object, *shape, cxform);
    else
      DrawShape(painter, *shape, transform, cxform);
  } else if (const auto* sprite = std::get_if<SpriteCharacter>(object.character)) {
    if (!object.sprite) return;
    if (object.bitmap)
      DrawPixels(painter, ScriptBitmapImage(*object.bitmap), transform, cxform, object.bitmap_smoothing);
    std::optional<GridSlice> slice;
    if (sprite->scaling_grid) slice = MakeGridSlice(painter, object, *sprite->scaling_grid, parent, nesting);
    const GridSlice* outer_grid = grid_;
    grid_ = slice ? &*slice : nullptr;
    if (object.drawing && !object.drawing->empty()) {
      painter.setTransform(transform);
      PaintGeometry(painter, BuildShapeGeometry(object.drawing->shape()), object.drawing->shape(), cxform,
                    transform);
    }
    DrawInstance(painter, *object.sprite, transform, cxform, nesting + 1);
    grid_ = outer_grid;
  } else if (const auto* text = std::get_if<TextCharacter>(object.character)) {
    text_.DrawText(painter, *text, transform, cxform);
  } else if (const auto* edit = std::get_if<EditTextCharacter>(object.character)) {
    text_.DrawEditText(painter, *edit, transform, cxform);
  } else if (const auto* morph = std::get_if<MorphShapeCharacter>(object.character)) {
    DrawMorph(painter, object, *morph, transform, cxform);
  } else if (const auto* video = std::get_if<VideoCharacter>(object.character)) {
    DrawVideo(painter, object, *video, transform);
  } else if (std::holds_alternative<BitmapCharacter>(*object.character)) {
    DrawPixels(painter, bitmaps_.Get(object.character_id), transform, cxform, false);
  }
}

void Renderer::DrawPixels(QPainter& painter, const QImage& image, const QTransform& transform,
                          const ColorTransform& cxform, bool smoothing) {
  if (image.isNull()) return;
  painter.save();
  painter.setTransform(QTransform::fromScale(20, 20) * transform);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothing && SmoothsBitmap(true));
  painter.drawImage(QPointF(0, 0), cxform.IsIdentity() ? image : ApplyColorTransform(image, cxform));
  painter.restore();
}

void Renderer::RenderObject(QPainter& painter, const DisplayObject& object,
                            const QTransform& object_to_device, const ColorTransform& cxform,
                            StageQuality quality, bool smoothing) {
  quality_ = quality;
  painter.setRenderHint(QPainter::Antialiasing, quality != StageQuality::kLow);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothing && SmoothsBitmap(true));
  stage_scale_ = DeviceScale::Of(object_to_device).uniform;
  layers_drawn_ = 0;
  tie_shift_ = 0.0;
  bool invertible = false;
  const QTransform own_inverse = ToQTransform(object.matrix).inverted(&invertible);
  if (!invertible) return;
  // The object's own colour transform is undone by drawing with the caller's in its place.
  deferred_cxform_object_ = &object;
  DrawObject(painter, object, own_inverse * object_to_device, cxform, 0);
  deferred_cxform_object_ = nullptr;
}

void Renderer::DrawShape(QPainter& painter, const Shape& shape, const QTransform& transform,
                         const ColorTransform& cxform) {
  painter.setTransform(transform);
  PaintGeometry(painter, Geometry(shape), shape, cxform, transform);
}

void Renderer::PaintGeometry(QPainter& painter, const ShapeGeometry& geometry, const Shape& shape,
                             const ColorTransform& cxform, const QTransform& device_transform,
                             const PathMap& map_path, const QTransform& brush_space) {
  const DeviceScale device_scale = DeviceScale::Of(device_transform);
  for (const ShapeGeometry::Layer& layer : geometry.layers) {
    for (const auto& fill : layer.fills) {
      if (fill.style >= shape.fill_styles.size()) continue;
      const FillStyle& style = shape.fill_styles[fill.style];
      const QPainterPath& path = map_path ? map_path(fill.path) : fill.path;
      // A clipped bitmap needs the area it covers; a brush in a space of its own (sliced
      // shapes) covers an area the path's bounds do not give.
      const bool clamps = style.kind == FillKind::kBitmap && !style.repeating && brush_space.isIdentity();
      auto brush = MakeBrush(style, cxform, bitmaps_, clamps ? path.boundingRect() : QRectF());
      if (!brush) continue;
      if (!brush_space.isIdentity()) brush->setTransform(brush->transform() * brush_space);
      if (style.kind == FillKind::kBitmap)
        painter.setRenderHint(QPainter::SmoothPixmapTransform, SmoothsBitmap(style.smoothed));
      Fill(painter, path, *brush);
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

QPainterPath Renderer::OnDeviceGrid(const QPainterPath& path, const QTransform& to_device) const {
  // Flash places the points of a shape on whole twips of the device (1/20 pixel) before it
  // fills at one sample per pixel, which decides which pixels a near-tie covers.
  QPainterPath device = to_device.map(path);
  for (int i = 0; i < device.elementCount(); ++i) {
    const QPainterPath::Element e = device.elementAt(i);
    device.setElementPositionAt(i, std::round((e.x - tie_shift_) * 20.0) / 20.0 + tie_shift_,
                                std::round((e.y - tie_shift_) * 20.0) / 20.0 + tie_shift_);
  }
  return device;
}

void Renderer::FillInDevice(QPainter& painter, const QPainterPath& device_path, const QBrush& brush) const {
  const QTransform to_device = painter.transform();
  QBrush device_brush = brush;
  device_brush.setTransform(brush.transform() * to_device);
  painter.resetTransform();
  painter.fillPath(device_path, device_brush);
  painter.setTransform(to_device);
}

void Renderer::Fill(QPainter& painter, const QPainterPath& path, const QBrush& brush) const {
  if (quality_ != StageQuality::kLow) {
    painter.fillPath(path, brush);
    return;
  }
  FillInDevice(painter, OnDeviceGrid(path, painter.transform()), brush);
}

void Renderer::Stroke(QPainter& painter, const QPainterPath& path, const QPen& pen) const {
  if (quality_ != StageQuality::kLow) {
    painter.strokePath(path, pen);
    return;
  }
  // Without anti-aliasing a line covers the pixels whose centres lie inside its outline, as
  // a fill does; QtGui's own aliased lines follow a line-drawing rule of their own. A
  // cosmetic pen's outline is made in device pixels.
  QPainterPathStroker stroker(pen);
  const QTransform to_device = painter.transform();
  QPainterPath outline;
  if (pen.isCosmetic()) {
    stroker.setWidth(pen.widthF());
    outline = stroker.createStroke(OnDeviceGrid(path, to_device));
  } else {
    outline = OnDeviceGrid(stroker.createStroke(path), to_device);
  }
  FillInDevice(painter, outline, pen.brush());
}

void Renderer::AddMaskArea(QPainterPath& area, const DisplayObject& object, const QTransform& parent,
                           int nesting) {
  if (!object.character || nesting >= kMaxSpriteNesting) return;
  const QTransform transform = ToQTransform(object.matrix) * parent;
  if (const auto* shape = std::get_if<Shape>(object.character)) {
    const QPainterPath& mask = Geometry(*shape).mask;
    area.addPath(quality_ == StageQuality::kLow ? OnDeviceGrid(mask, transform) : transform.map(mask));
  } else if (object.sprite) {
    for (const auto& [depth, child] : object.sprite->objects) {
      if (child.clip_depth == 0) AddMaskArea(area, child, transform, nesting + 1);
    }
  }
}

}  // namespace gleam::player

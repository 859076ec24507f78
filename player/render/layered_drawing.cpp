// Objects with a blend mode or filters are drawn into a layer of their own, which is then
// filtered and composited onto what lies below.
#include <QPainter>
#include <algorithm>

#include "player/render/qt_convert.h"

#include "player/render/image_filters.h"
#include "player/render/renderer.h"

namespace gleam::player {
namespace {

// An opaque background: the bounding box of what the object drew, filled behind it.
void FillBehind(QImage& layer, const QColor& colour) {
  int left = layer.width(), right = -1, top = layer.height(), bottom = -1;
  for (int y = 0; y < layer.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
    for (int x = 0; x < layer.width(); ++x) {
      if (qAlpha(row[x]) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return;
  QPainter painter(&layer);
  painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
  painter.fillRect(QRect(left, top, right - left + 1, bottom - top + 1), colour);
}

// A colour transform over the pixels an object covers; uncovered pixels stay transparent.
void TransformCovered(QImage& layer, const ColorTransform& cxform) {
  if (cxform.IsIdentity()) return;
  for (int y = 0; y < layer.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
    for (int x = 0; x < layer.width(); ++x) {
      if (qAlpha(row[x]) == 0) continue;
      const QRgb p = qUnpremultiply(row[x]);
      const Rgba t = cxform.Apply({static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)),
                                   static_cast<std::uint8_t>(qBlue(p)), static_cast<std::uint8_t>(qAlpha(p))});
      row[x] = qPremultiply(qRgba(t.r, t.g, t.b, t.a));
    }
  }
}

}  // namespace

bool Renderer::DrawWithEffects(QPainter& painter, const DisplayObject& object, const QTransform& parent,
                               const ColorTransform& parent_cxform, int nesting) {
  if (&object == effects_object_) return false;  // drawing the layer's contents
  const auto mode = object.blend_mode <= 1 || object.blend_mode > 14 ? BlendMode::kNormal
                                                                      : static_cast<BlendMode>(object.blend_mode);
  // Alpha and erase act on the layer of an enclosing object; without one they show nothing.
  if ((mode == BlendMode::kAlpha || mode == BlendMode::kErase) && layer_depth_ == 0) return true;
  if (mode == BlendMode::kNormal && object.filters.empty() && !object.opaque_background) return false;
  auto* device = dynamic_cast<QImage*>(painter.device());
  if (!device || layer_depth_ >= kMaxLayerNesting || layers_drawn_ >= kMaxLayersPerFrame) return false;
  ++layers_drawn_;

  QImage layer(device->size(), QImage::Format_ARGB32_Premultiplied);
  if (layer.isNull()) return false;
  layer.fill(Qt::transparent);
  {
    QPainter layer_painter(&layer);
    layer_painter.setRenderHints(painter.renderHints());
    const DisplayObject* outer = effects_object_;
    effects_object_ = &object;
    ++layer_depth_;
    // Filters work on the object's own colours; its colour transform tints their result.
    const bool defer_cxform = !object.filters.empty();
    const DisplayObject* outer_deferred = deferred_cxform_object_;
    if (defer_cxform) deferred_cxform_object_ = &object;
    DrawObject(layer_painter, object, parent, defer_cxform ? ColorTransform{} : parent_cxform, nesting);
    deferred_cxform_object_ = outer_deferred;
    --layer_depth_;
    effects_object_ = outer;
  }
  if (object.opaque_background) FillBehind(layer, ToQColor(parent_cxform.Apply(*object.opaque_background)));
  const double pixels_per_stage_pixel = stage_scale_ * 20.0;
  for (const Filter& filter : object.filters) ApplyFilter(layer, filter, pixels_per_stage_pixel);
  if (!object.filters.empty()) TransformCovered(layer, parent_cxform * object.cxform);
  CompositeLayer(painter, layer, mode);
  return true;
}

}  // namespace gleam::player

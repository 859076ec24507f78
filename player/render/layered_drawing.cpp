// Objects with a blend mode or filters are drawn into a layer of their own, which is then
// filtered and composited onto what lies below. A layer covers only the object's device
// bounds plus the reach of its filters, clipped to the target.
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <new>

#include "player/render/image_filters.h"
#include "player/render/qt_convert.h"
#include "player/render/renderer.h"

namespace gleam::player {
namespace {

// Anti-aliased edges and one-pixel hairlines may reach this far past a character's bounds.
constexpr int kEdgeMargin = 2;

QRectF TwipsToRectF(const TwipsRect& r) {
  return QRectF(r.xmin, r.ymin, static_cast<double>(r.xmax) - r.xmin, static_cast<double>(r.ymax) - r.ymin);
}

// How far (in device pixels) a filter can carry colour past the edges of what it filters.
int FilterReach(const Filter& filter, double pixels_per_stage_pixel) {
  auto pixels = [](double v) { return static_cast<int>(std::min(std::ceil(std::abs(v)), 4096.0)); };
  const int passes = std::clamp(filter.passes, 1, 15);
  const int blur = std::max(pixels(filter.blur_x * pixels_per_stage_pixel),
                            pixels(filter.blur_y * pixels_per_stage_pixel));
  const int blur_reach = (blur / 2 + 1) * passes;
  switch (filter.kind) {
    case FilterKind::kBlur:
    case FilterKind::kGlow:
    case FilterKind::kGradientGlow: return blur_reach + pixels(filter.distance * pixels_per_stage_pixel);
    case FilterKind::kDropShadow:
    case FilterKind::kBevel:
    case FilterKind::kGradientBevel: return blur_reach + pixels(filter.distance * pixels_per_stage_pixel) + 1;
    case FilterKind::kConvolution: return std::max(filter.matrix_x, filter.matrix_y) / 2 + 1;
    case FilterKind::kColorMatrix: return 0;
  }
  return 0;
}

// A filtered object is drawn as a bitmap of its own whose top left corner sits on a whole
// device pixel: the object moves by less than half a pixel so that the corner of its bounds
// lands on the nearest pixel corner. `bounds` may carry margins of whole pixels around the
// object's own bounds; they do not change the move.
QPointF CachedBitmapSnap(const QRectF& bounds) {
  return {std::floor(bounds.left() + 0.5) - bounds.left(), std::floor(bounds.top() + 0.5) - bounds.top()};
}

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
      const Rgba t =
          cxform.Apply({static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)),
                        static_cast<std::uint8_t>(qBlue(p)), static_cast<std::uint8_t>(qAlpha(p))});
      row[x] = qPremultiply(qRgba(t.r, t.g, t.b, t.a));
    }
  }
}

BlendMode ModeOf(const DisplayObject& object) {
  return object.blend_mode <= 1 || object.blend_mode > 14 ? BlendMode::kNormal
                                                          : static_cast<BlendMode>(object.blend_mode);
}

// Whether a sprite holds objects in the alpha or erase blend, which act on its layer.
bool HasLayerMasks(const DisplayObject& object) {
  if (!object.sprite) return false;
  for (const auto& [depth, child] : object.sprite->objects) {
    const BlendMode mode = ModeOf(child);
    if (mode == BlendMode::kAlpha || mode == BlendMode::kErase) return true;
  }
  return false;
}

}  // namespace

QRectF Renderer::DeviceBounds(const DisplayObject& object, const QTransform& parent, int nesting) {
  if (!object.character || nesting >= kMaxSpriteNesting) return {};
  const QTransform transform = ToQTransform(object.matrix) * parent;
  QRectF bounds;
  if (const auto* shape = std::get_if<Shape>(object.character)) {
    bounds = transform.mapRect(TwipsToRectF(shape->bounds));
  } else if (std::holds_alternative<SpriteCharacter>(*object.character)) {
    if (!object.sprite) return {};
    for (const auto& [depth, child] : object.sprite->objects) {
      if (child.clip_depth > 0 || !child.visible) continue;
      bounds |= DeviceBounds(child, transform, nesting + 1);
    }
    if (bounds.isEmpty()) return {};
  } else if (const auto* text = std::get_if<TextCharacter>(object.character)) {
    bounds = transform.mapRect(TwipsToRectF(text->bounds));
  } else if (const auto* edit = std::get_if<EditTextCharacter>(object.character)) {
    bounds = transform.mapRect(TwipsToRectF(edit->bounds).adjusted(0, 0, 20, 20));
  } else if (const auto* morph = std::get_if<MorphShapeCharacter>(object.character)) {
    bounds = transform.mapRect(TwipsToRectF(morph->start_bounds) | TwipsToRectF(morph->end_bounds));
  } else if (const auto* video = std::get_if<VideoCharacter>(object.character)) {
    bounds = transform.mapRect(QRectF(0, 0, video->width * 20.0, video->height * 20.0));
  } else {
    return {};
  }
  if (bounds.isEmpty()) bounds.setSize(bounds.size().expandedTo(QSizeF(1e-3, 1e-3)));
  int reach = kEdgeMargin;
  for (const Filter& filter : object.filters) reach += FilterReach(filter, stage_scale_ * 20.0);
  return bounds.adjusted(-reach, -reach, reach, reach);
}

QImage Renderer::LayerBuffer(QSize size) {
  const auto depth = static_cast<std::size_t>(layer_depth_);
  if (layer_buffers_.size() <= depth) layer_buffers_.resize(depth + 1);
  std::vector<QRgb>& buffer = layer_buffers_[depth];
  const std::size_t needed = static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height());
  try {
    if (buffer.size() < needed) buffer.resize(needed);
  } catch (const std::bad_alloc&) {
    return QImage();  // the object is then drawn without its effects
  }
  std::fill_n(buffer.begin(), needed, QRgb{0});
  return QImage(reinterpret_cast<uchar*>(buffer.data()), size.width(), size.height(),
                static_cast<qsizetype>(size.width()) * 4, QImage::Format_ARGB32_Premultiplied);
}

bool Renderer::DrawWithEffects(QPainter& painter, const DisplayObject& object, const QTransform& parent,
                               const ColorTransform& parent_cxform, int nesting) {
  if (&object == effects_object_) return false;  // drawing the layer's contents
  const BlendMode mode = ModeOf(object);
  // Alpha and erase act on the layer of an enclosing object; without one they show nothing.
  if ((mode == BlendMode::kAlpha || mode == BlendMode::kErase) && layer_depth_ == 0) return true;
  // A layer of its own changes nothing for normal drawing, nor for a "layer" blend whose
  // colour transform (applied to the whole group) is the identity and that holds nothing
  // acting on the layer.
  const bool group_cxform = mode == BlendMode::kLayer && !(parent_cxform * object.cxform).IsIdentity();
  const bool needs_layer = (mode != BlendMode::kNormal && mode != BlendMode::kLayer) || group_cxform ||
                           (mode == BlendMode::kLayer && HasLayerMasks(object)) || !object.filters.empty() ||
                           object.opaque_background;
  if (!needs_layer) return false;
  auto* device = dynamic_cast<QImage*>(painter.device());
  if (!device || layer_depth_ >= kMaxLayerNesting || layers_drawn_ >= kMaxLayersPerFrame) return false;

  // Alpha multiplies everything below by the layer's coverage, so it spans the whole device.
  // Other layers cover the object and its filters' reach, clipped to the target: what lies
  // beyond the target's edge is left out, as a full-size layer would leave it out.
  const QRect device_rect = device->rect();
  QRect area = device_rect;
  QRectF bounds;
  bool finite = false;
  if (mode != BlendMode::kAlpha || !object.filters.empty()) {
    bounds = DeviceBounds(object, parent, nesting);
    finite = std::isfinite(bounds.left()) && std::isfinite(bounds.top()) && std::isfinite(bounds.right()) &&
             std::isfinite(bounds.bottom());
  }
  const QPointF snap = finite && !object.filters.empty()
                           ? CachedBitmapSnap(bounds.translated(-tie_shift_, -tie_shift_))
                           : QPointF();
  if (mode != BlendMode::kAlpha) {
    if (finite) area = (bounds.translated(snap) & QRectF(device_rect)).toAlignedRect() & device_rect;
    if (area.isEmpty()) return true;  // nothing of it can show
  }
  ++layers_drawn_;

  QImage layer = LayerBuffer(area.size());
  if (layer.isNull()) return false;
  // Whole-pixel offset, so the contents rasterize exactly as they would on the device, apart
  // from the snap of a filtered object.
  const QTransform to_layer =
      parent * QTransform::fromTranslate(snap.x() - area.left(), snap.y() - area.top());
  // Filters work on the object's own colours and a layer blend on the group's; the colour
  // transform then tints the result.
  const bool defer_cxform = !object.filters.empty() || group_cxform;
  {
    QPainter layer_painter(&layer);
    layer_painter.setRenderHints(painter.renderHints());
    const DisplayObject* outer = effects_object_;
    effects_object_ = &object;
    ++layer_depth_;
    const DisplayObject* outer_deferred = deferred_cxform_object_;
    if (defer_cxform) deferred_cxform_object_ = &object;
    DrawObject(layer_painter, object, to_layer, defer_cxform ? ColorTransform{} : parent_cxform, nesting);
    deferred_cxform_object_ = outer_deferred;
    --layer_depth_;
    effects_object_ = outer;
  }
  if (object.opaque_background) FillBehind(layer, ToQColor(parent_cxform.Apply(*object.opaque_background)));
  const double pixels_per_stage_pixel = stage_scale_ * 20.0;
  for (const Filter& filter : object.filters) ApplyFilter(layer, filter, pixels_per_stage_pixel);
  if (defer_cxform) TransformCovered(layer, parent_cxform * object.cxform);
  CompositeLayer(painter, layer, mode, area.topLeft());
  return true;
}

}  // namespace gleam::player

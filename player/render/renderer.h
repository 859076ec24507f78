#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTransform>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "player/media/video_decoder.h"
#include "player/render/bitmap_images.h"
#include "player/render/shape_geometry.h"
#include "player/render/text_painter.h"
#include "player/stage.h"
#include "player/stage_quality.h"

namespace gleam::player {

// Draws a stage's display list with QtGui's raster painter: anti-aliased shapes, gradient
// and bitmap fills, colour transforms, clip-depth masks and nested sprites. Keeps the
// geometry of shapes and the decoded bitmaps of one movie between frames.
class Renderer {
 public:
  explicit Renderer(const Movie& movie) : movie_(movie), bitmaps_(movie), text_(movie) {
    text_.SetPathFill([this](QPainter& painter, const QPainterPath& path, const QBrush& brush) {
      Fill(painter, path, brush);
    });
  }
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Fills `target` with `background` and draws the display list at `quality` with
  // `stage_to_device` mapping stage twips to target pixels.
  void Render(const Stage& stage, QImage& target, const QTransform& stage_to_device, QColor background,
              StageQuality quality = kDefaultStageQuality);
  // Draws `object` alone (with its children, filters and blend mode) onto `target` with
  // `object_to_device` in place of its own matrix and `cxform` in place of its own colour
  // transform: BitmapData.draw's picture. The painter's composition and clip are the caller's.
  void RenderObject(QPainter& painter, const DisplayObject& object, const QTransform& object_to_device,
                    const ColorTransform& cxform, StageQuality quality, bool smoothing);
  // Where problems with embedded video go (each once); without one they are dropped.
  void SetProblemReport(media::ProblemReport* problems) { problems_ = problems; }

 private:
  void DrawInstance(QPainter& painter, const SpriteInstance& instance, const QTransform& transform,
                    const ColorTransform& cxform, int nesting);
  void DrawObject(QPainter& painter, const DisplayObject& object, const QTransform& transform,
                  const ColorTransform& cxform, int nesting);
  void DrawShape(QPainter& painter, const Shape& shape, const QTransform& transform,
                 const ColorTransform& cxform);
  // A bitmap's pixels at 20 twips each.
  void DrawPixels(QPainter& painter, const QImage& image, const QTransform& transform,
                  const ColorTransform& cxform, bool smoothing);
  using PathMap = std::function<QPainterPath(const QPainterPath&)>;
  // Fills and strokes `geometry` with the styles of `shape` under the painter's transform.
  // `map_path`, when set, moves every path before it is drawn; `brush_space` follows each
  // brush's own transform.
  void PaintGeometry(QPainter& painter, const ShapeGeometry& geometry, const Shape& shape,
                     const ColorTransform& cxform, const QTransform& device_transform,
                     const PathMap& map_path = {}, const QTransform& brush_space = {});
  // The area an object covers in device pixels, for use as a mask.
  void AddMaskArea(QPainterPath& area, const DisplayObject& object, const QTransform& transform, int nesting);
  const ShapeGeometry& Geometry(const Shape& shape);
  // Whether a bitmap fill is sampled smoothed at the current quality; `fill_smoothed` is what
  // the fill itself asks for.
  bool SmoothsBitmap(bool fill_smoothed) const;
  // Fill and stroke a path under the painter's transform at the current quality.
  void Fill(QPainter& painter, const QPainterPath& path, const QBrush& brush) const;
  void Stroke(QPainter& painter, const QPainterPath& path, const QPen& pen) const;
  // `path` carried into device pixels, every point on the device's grid of twips.
  QPainterPath OnDeviceGrid(const QPainterPath& path, const QTransform& to_device) const;
  // Fills a path given in device pixels with a brush that follows the painter's transform.
  void FillInDevice(QPainter& painter, const QPainterPath& device_path, const QBrush& brush) const;
  // Draws an object with a blend mode or filters through a layer; false when the object
  // needs none (it is then drawn directly).
  bool DrawWithEffects(QPainter& painter, const DisplayObject& object, const QTransform& parent,
                       const ColorTransform& parent_cxform, int nesting);
  // The device pixels an object may colour, filters included (empty when unknown).
  QRectF DeviceBounds(const DisplayObject& object, const QTransform& parent, int nesting);
  // A cleared layer of `size` over a buffer kept for the current layer nesting level.
  QImage LayerBuffer(QSize size);
  void DrawVideo(QPainter& painter, const DisplayObject& object, const VideoCharacter& video,
                 const QTransform& transform);
  void DrawMorph(QPainter& painter, const DisplayObject& object, const MorphShapeCharacter& morph,
                 const QTransform& transform, const ColorTransform& cxform);

  // 9-slice scaling of one sprite: maps the sprite's own coordinates (twips) along one axis
  // to its parent's, corners at their own size.
  struct GridAxis {
    double content_min = 0, content_max = 0, grid_min = 0, grid_max = 0, scale = 1;
    double centre_start = 0, centre_scale = 1;
    bool uniform = true;
    double Map(double v) const;
    static GridAxis Of(double content_min, double content_max, double grid_min, double grid_max,
                       double scale);
  };
  struct GridSlice {
    const QPainter* painter = nullptr;  // slicing applies to drawing on this painter only
    int nesting = 0;                    // of the sprite's own children
    QTransform outer;                   // the sprite's translation and its parent's transform
    GridAxis x, y;
  };
  std::optional<GridSlice> MakeGridSlice(const QPainter& painter, const DisplayObject& object,
                                         const TwipsRect& grid, const QTransform& parent, int nesting);
  void DrawGridShape(QPainter& painter, const DisplayObject& object, const Shape& shape,
                     const ColorTransform& cxform);

  const Movie& movie_;
  BitmapImages bitmaps_;
  std::unordered_map<const Shape*, ShapeGeometry> geometry_;  // by shape: loaded movies reuse ids
  double stage_scale_ = 1.0;
  StageQuality quality_ = kDefaultStageQuality;
  double tie_shift_ = 0.0;  // device pixels the stage is moved by to decide edge ties
  TextPainter text_;
  // Morph shapes at the ratios shown, by character id and ratio.
  std::unordered_map<std::uint32_t, std::pair<Shape, ShapeGeometry>> morphs_;
  // Embedded video streams by character id, each holding only the picture it shows.
  std::unordered_map<std::uint16_t, std::unique_ptr<media::VideoStream>> videos_;
  media::ProblemReport own_problems_;
  media::ProblemReport* problems_ = &own_problems_;
  const DisplayObject* effects_object_ = nullptr;
  const DisplayObject* deferred_cxform_object_ = nullptr;
  int layer_depth_ = 0;
  const GridSlice* grid_ = nullptr;               // the sliced sprite being drawn
  std::vector<std::vector<QRgb>> layer_buffers_;  // by layer nesting level
  static constexpr int kMaxLayerNesting = 8;
  // Layers per frame; past this, objects are drawn without their effects so that a movie
  // with thousands of filtered objects cannot stall the player.
  int layers_drawn_ = 0;
  static constexpr int kMaxLayersPerFrame = 256;
};

}  // namespace gleam::player

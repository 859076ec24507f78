/*
 * Connects script-owned pixel buffers to QtGui's raster painter. Decode turns a bitmap character
 * into a premultiplied ARGB buffer. DrawObject and DrawBitmap paint into a cleared layer the size
 * of the target, and Compose then blends that layer onto a QImage laid over the target's own
 * memory. ApplyFilter instead runs a filter on a cropped copy of the source and writes the result
 * straight over the target's pixels. All paths read and write premultiplied ARGB, one 32-bit word
 * per pixel, with rows `width` pixels long.
 */
#include "player/render/raster_bitmap_drawer.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

#include "player/render/bitmap_images.h"
#include "player/render/image_filters.h"
#include "player/render/qt_convert.h"
#include "player/render/renderer.h"

namespace gleam::player {
namespace {

// The bitmap's pixels as an image over the same memory (premultiplied ARGB in both).
QImage View(BitmapData& bitmap) {
  return QImage(reinterpret_cast<uchar*>(bitmap.mutable_pixels().data()), bitmap.width(), bitmap.height(),
                bitmap.width() * 4, QImage::Format_ARGB32_Premultiplied);
}

// Unlike View, this gives the image its own memory, so later changes to the image leave the bitmap
// untouched.
QImage Copy(const BitmapData& bitmap) {
  QImage image(bitmap.width(), bitmap.height(), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  // Rows are copied one at a time because the image's scan lines and the bitmap's rows are
  // addressed separately.
  for (int y = 0; y < bitmap.height(); ++y)
    std::memcpy(image.scanLine(y), bitmap.pixels().data() + static_cast<std::size_t>(y) * bitmap.width(),
                static_cast<std::size_t>(bitmap.width()) * 4);
  return image;
}

QTransform ToTransform(const Matrix& m) {
  return QTransform(m.a, m.b, m.c, m.d, m.tx, m.ty);
}

// Draws what `paint` paints (on a cleared layer the size of the target) onto the target with
// the blend mode, inside the clip rectangle.
template <typename Paint>
void Compose(BitmapData& target, const BitmapDrawOptions& options, Paint paint) {
  // The alpha mode takes its alpha from a layer beneath; a bitmap drawn into has none, and
  // Flash leaves it as it is.
  if (options.blend == BlendMode::kAlpha) return;
  // A separate layer lets the blend mode see the whole painted picture at once, rather than each
  // primitive on its own.
  QImage layer(target.width(), target.height(), QImage::Format_ARGB32_Premultiplied);
  // A layer that cannot be allocated leaves the target as it was.
  if (layer.isNull()) return;
  layer.fill(Qt::transparent);
  {
    QPainter painter(&layer);
    paint(painter);
  }
  QImage view = View(target);
  {
    QPainter painter(&view);
    // The clip is set only on the compositing painter, so drawing into the layer itself is never
    // clipped.
    if (options.clip)
      painter.setClipRect(QRect(options.clip->x, options.clip->y, options.clip->width, options.clip->height));
    CompositeLayer(painter, layer, options.blend);
  }
  target.KeepOpaque();
}

}  // namespace

// Built on the first call and shared afterwards; this works because the drawer holds no state.
RasterBitmapDrawer& RasterBitmapDrawer::Shared() {
  static RasterBitmapDrawer drawer;
  return drawer;
}

std::shared_ptr<BitmapData> RasterBitmapDrawer::Decode(const BitmapCharacter& bitmap) {
  QImage image = DecodeBitmap(bitmap);
  // Returns null when decoding fails or the size is rejected, so no buffer is allocated.
  if (image.isNull() || !BitmapSizeAllowed(image.width(), image.height(), 10)) return nullptr;
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Pixel-encoded bitmaps carry their own transparency flag. For other encodings, transparency
  // requires separate alpha data.
  const bool transparent = bitmap.encoding == BitmapCharacter::Encoding::kPixels
                               ? bitmap.transparent
                               : image.hasAlphaChannel() && !bitmap.alpha.empty();
  auto pixels =
      std::make_shared<BitmapData>(image.width(), image.height(), transparent || image.hasAlphaChannel(), 0);
  // The converted image is four bytes per pixel, so each scan line fills exactly one row of the
  // buffer.
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(pixels->mutable_pixels().data() + static_cast<std::size_t>(y) * image.width(),
                image.constScanLine(y), static_cast<std::size_t>(image.width()) * 4);
  return pixels;
}

void RasterBitmapDrawer::DrawObject(BitmapData& target, Stage& stage, DisplayObject& object,
                                    const BitmapDrawOptions& options) {
  // A renderer is made for each call from the object's own movie, so nothing is cached between
  // draws.
  Renderer renderer(stage.MovieOf(object));
  Compose(target, options, [&](QPainter& painter) {
    renderer.RenderObject(painter, object, ToTransform(options.matrix), options.cxform, StageQuality::kHigh,
                          options.smoothing);
  });
}

void RasterBitmapDrawer::DrawBitmap(BitmapData& target, const BitmapData& source,
                                    const BitmapDrawOptions& options) {
  // Drawing from a copy keeps the colour transform off the source, even when the source and the
  // target are the same bitmap.
  QImage image = Copy(source);
  if (image.isNull()) return;
  if (!options.cxform.IsIdentity()) image = ApplyColorTransform(image, options.cxform);
  Compose(target, options, [&](QPainter& painter) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform, options.smoothing);
    painter.setTransform(ToTransform(options.matrix));
    painter.drawImage(QPointF(0, 0), image);
  });
}

void RasterBitmapDrawer::ApplyFilter(BitmapData& target, const BitmapData& source, PixelRect source_rect,
                                     int dest_x, int dest_y, const Filter& filter) {
  // The source rectangle is trimmed against both the source and the target, so every copied row
  // lies inside both.
  const ClippedCopy c = ClipCopy(source_rect, source.bounds(), dest_x, dest_y, target.bounds());
  if (c.source.empty()) return;
  QImage layer = Copy(source).copy(c.source.x, c.source.y, c.source.width, c.source.height);
  if (layer.isNull()) return;
  player::ApplyFilter(layer, filter, 1.0);
  layer = layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  std::vector<std::uint32_t>& pixels = target.mutable_pixels();
  // The filtered pixels replace the target's pixels directly. No blend mode or clip applies here.
  for (int y = 0; y < c.source.height; ++y)
    std::memcpy(pixels.data() + static_cast<std::size_t>(c.dest_y + y) * target.width() + c.dest_x,
                layer.constScanLine(y), static_cast<std::size_t>(c.source.width) * 4);
  target.KeepOpaque();
}

}  // namespace gleam::player

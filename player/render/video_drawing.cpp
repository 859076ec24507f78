// Embedded video: the frame that the object's ratio selects, drawn over the stream's
// rectangle (its width and height in pixels, from the origin).
#include <QImage>
#include <QPainter>

#include "player/render/renderer.h"

namespace gleam::player {

void Renderer::DrawVideo(QPainter& painter, const DisplayObject& object, const VideoCharacter& video,
                         const QTransform& transform) {
  auto& stream = videos_[object.character_id];
  if (!stream) stream = std::make_unique<media::VideoStream>(video, *problems_);
  const media::VideoPicture* picture = nullptr;
  try {
    picture = stream->FrameAt(object.ratio);
  } catch (const media::MediaError& error) {
    problems_->Report(error.what());
  }
  if (!picture) return;
  const QImage image(reinterpret_cast<const uchar*>(picture->pixels.data()), picture->width, picture->height,
                     picture->width * 4, QImage::Format_ARGB32_Premultiplied);
  painter.save();
  painter.setTransform(transform);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, video.smoothing);
  const double width = video.width > 0 ? video.width : picture->width;
  const double height = video.height > 0 ? video.height : picture->height;
  painter.drawImage(QRectF(0, 0, width * 20.0, height * 20.0), image);
  painter.restore();
}

}  // namespace gleam::player

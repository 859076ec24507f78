/*
 * Paints the installer's artwork with Qt. A shared mark (a rounded frame with holes down its sides
 * and a four-pointed star) is drawn into any rectangle and placed on a gradient side picture with
 * two lines of text. It also appears on an icon laid out on a 48-unit grid and scaled to the
 * requested size, and the page icon is that icon at 48 pixels.
 */
#include "setup/artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace gleam::setup {

namespace {

// A film frame with a spark: the product's mark, drawn at any size.
void DrawMark(QPainter& painter, const QRectF& box) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(255, 255, 255, 220), box.width() / 20));
  painter.setBrush(QColor(255, 255, 255, 40));
  // The corner radius and pen width scale with the box, so the mark looks alike at 32 or 100
  // units.
  painter.drawRoundedRect(box, box.width() / 8, box.width() / 8);
  const qreal hole = box.width() / 10;
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 200));
  for (int i = 0; i < 4; ++i) {
    // Four holes run down each side, at 15, 35, 55 and 75 percent of the height.
    const qreal y = box.top() + box.height() * (0.15 + 0.2 * i);
    painter.drawRect(QRectF(box.left() + hole * 0.6, y, hole, hole * 0.8));
    painter.drawRect(QRectF(box.right() - hole * 1.6, y, hole, hole * 0.8));
  }
  QPainterPath spark;
  const QPointF c = box.center();
  const qreal r = box.width() * 0.28;
  for (int i = 0; i < 8; ++i) {
    // Eight points, 45 degrees apart starting from the top, alternate between the full radius and
    // 35 percent of it, so the outer points form a four-pointed star.
    const qreal radius = (i % 2 == 0) ? r : r * 0.35;
    const qreal angle = i * 3.14159265358979 / 4 - 3.14159265358979 / 2;
    const QPointF point(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
    i == 0 ? spark.moveTo(point) : spark.lineTo(point);
  }
  spark.closeSubpath();
  painter.setBrush(QColor(255, 214, 90));
  painter.drawPath(spark);
  painter.restore();
}

}  // namespace

QPixmap SidePicture() {
  QPixmap picture(164, 312);
  QPainter painter(&picture);
  QLinearGradient gradient(0, 0, 0, 312);
  gradient.setColorAt(0, QColor(22, 58, 128));
  gradient.setColorAt(1, QColor(96, 156, 226));
  painter.fillRect(picture.rect(), gradient);
  DrawMark(painter, QRectF(32, 40, 100, 100));
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPixelSize(20);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRect(0, 160, 164, 30), Qt::AlignCenter, QStringLiteral("Gleamcast"));
  font.setPixelSize(12);
  font.setBold(false);
  painter.setFont(font);
  painter.drawText(QRect(0, 190, 164, 20), Qt::AlignCenter, QStringLiteral("SWF to GIF converter"));
  return picture;
}

QPixmap PageIcon() {
  return ProgramIcon(48);
}

QPixmap ProgramIcon(int size) {
  // The image is transparent ARGB so that the corners outside the rounded square stay see-through.
  QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // Drawn on a 48-unit grid scaled to the size.
  painter.scale(size / 48.0, size / 48.0);
  QLinearGradient gradient(0, 0, 0, 48);
  gradient.setColorAt(0, QColor(22, 58, 128));
  gradient.setColorAt(1, QColor(96, 156, 226));
  painter.setBrush(gradient);
  painter.drawRoundedRect(QRectF(2, 2, 44, 44), 8, 8);
  DrawMark(painter, QRectF(8, 8, 32, 32));
  // Painting is ended before the image is converted.
  painter.end();
  return QPixmap::fromImage(icon);
}

}  // namespace gleam::setup

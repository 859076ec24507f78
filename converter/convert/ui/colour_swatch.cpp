/*
 * Paints a rectangle in the stored colour with a dark outline, repaints whenever the colour is
 * set, and turns every mouse press into the mousePressed signal.
 */
#include "converter/convert/ui/colour_swatch.h"

#include <QMouseEvent>
#include <QPainter>

namespace gleam::convert {

TColourSwatch::TColourSwatch(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
}

void TColourSwatch::setBrushColor(const QColor& colour) {
  colour_ = colour;
  update();
}

void TColourSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(QColor(0x25, 0x2d, 0x3a));
  painter.setBrush(colour_);
  // The rectangle is shrunk by one pixel so that the outline's right and bottom edges stay inside
  // the widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TColourSwatch::mousePressEvent(QMouseEvent* event) {
  event->accept();
  emit mousePressed();
}

}  // namespace gleam::convert

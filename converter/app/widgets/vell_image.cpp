/*
 * Paints a pixmap at its top-left corner and forwards enter, leave, press and release as signals,
 * with the button for the last two; every press and release is accepted here, so none reaches the
 * parent.
 */
#include "converter/app/widgets/vell_image.h"

#include <QMouseEvent>
#include <QPainter>

namespace gleam::app {

TVellImage::TVellImage(QWidget* parent) : QWidget(parent) {}

void TVellImage::setPicture(const QPixmap& picture) {
  picture_ = picture;
  update();
}

void TVellImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture_);
}

void TVellImage::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  emit mouseEntered();
}

void TVellImage::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  emit mouseLeft();
}

void TVellImage::mousePressEvent(QMouseEvent* event) {
  event->accept();
  emit mousePressed(event->button());
}

void TVellImage::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  emit mouseReleased(event->button());
}

}  // namespace gleam::app

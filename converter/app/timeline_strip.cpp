/*
 * Shows the picture its owner composes and reports each press as an x position inside the strip,
 * leaving the meaning of a press to the owner.
 */
#include "converter/app/timeline_strip.h"

#include <QMouseEvent>
#include <QPainter>

namespace gleam::app {

TTimelineStrip::TTimelineStrip(QWidget* parent) : QWidget(parent) {}

void TTimelineStrip::setComposed(const QPixmap& composed) {
  composed_ = composed;
  update();
}

void TTimelineStrip::paintEvent(QPaintEvent*) {
  if (composed_.isNull()) return;
  QPainter painter(this);
  painter.drawPixmap(0, 0, composed_);
}

void TTimelineStrip::mousePressEvent(QMouseEvent* event) {
  event->accept();
  // The fractional x is truncated toward zero, and the press is accepted so it stays with the
  // strip.
  emit pressedAt(static_cast<int>(event->position().x()));
}

}  // namespace gleam::app

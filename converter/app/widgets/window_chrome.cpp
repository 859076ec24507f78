/*
 * Helpers for frameless windows: a rounded mask, a window-manager move, a background picture that
 * turns a press followed by a small move into that move, and loaders for the artwork and the
 * interface font.
 */
#include "converter/app/widgets/window_chrome.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

static void InitArtResources() {
  // Q_INIT_RESOURCE cannot be used inside a namespace, so the call sits in a function at file
  // scope.
  Q_INIT_RESOURCE(art);
}

namespace gleam::app {

void ApplyRoundedOutline(QWidget* window) {
  const int w = window->width();
  const int h = window->height();
  QBitmap mask(w, h);
  mask.fill(Qt::color0);
  QPainter painter(&mask);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::color1);
  painter.drawRoundedRect(QRectF(1, 1, w - 1, h - 1), 4.5, 4.5);
  painter.end();
  window->setMask(mask);
}

void StartWindowDrag(QWidget* window) {
  QWidget* top = window->window();
  // A window that has no native handle yet is not moved.
  if (QWindow* handle = top->windowHandle()) handle->startSystemMove();
}

TBackgroundImage::TBackgroundImage(QWidget* parent) : QWidget(parent) {}

void TBackgroundImage::setPicture(const QPixmap& picture) {
  picture_ = picture;
  update();
}

void TBackgroundImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture_);
}

void TBackgroundImage::mousePressEvent(QMouseEvent* event) {
  event->accept();
  drag_armed_ = true;
  press_position_ = event->globalPosition();
  emit pressed();
}

void TBackgroundImage::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  // Moves with no button held, or after the drag has started or the button was released, are
  // ignored.
  if (!drag_armed_ || event->buttons() == Qt::NoButton) return;
  // Manhattan length: 2 pixels right and 1 down sum to 3 and start the drag.
  if ((event->globalPosition() - press_position_).manhattanLength() < kDragStartDistance) return;
  // Disarmed first, so one press starts at most one move.
  drag_armed_ = false;
  emit dragStarted();
  StartWindowDrag(this);
}

void TBackgroundImage::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  drag_armed_ = false;
}

QPixmap ArtPixmap(const QString& name) {
  // The resource is registered once, on the first call.
  static const bool initialised = [] {
    InitArtResources();
    return true;
  }();
  (void)initialised;
  return QPixmap(QStringLiteral(":/art/") + name);
}

QFont InterfaceFont(int pixel_size, bool bold) {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(pixel_size);
  font.setBold(bold);
  return font;
}

}  // namespace gleam::app

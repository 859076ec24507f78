#include "converter/app/widgets/window_position_sync.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace gleam::app {

WindowPositionSync::WindowPositionSync(QObject* parent) : QObject(parent) {}

bool WindowPositionSync::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress || !event->spontaneous()) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr) return false;
  QWidget* top = widget->window();
  // Pop-up lists and tips are placed by the program itself, without a window manager.
  if (top->windowType() == Qt::Popup || top->windowType() == Qt::ToolTip || top->windowHandle() == nullptr)
    return false;
  const auto* press = static_cast<QMouseEvent*>(event);
  const QPoint in_window = widget->mapTo(top, press->position().toPoint());
  const QPoint true_origin = press->globalPosition().toPoint() - in_window;
  QWindow* handle = top->windowHandle();
  if (top->mapToGlobal(QPoint(0, 0)) == true_origin) return false;
  // The native window's position is what is stale (the widget itself may be right, so a
  // widget move to its own place would do nothing). Setting the window's position to where
  // it already is changes nothing on screen: it corrects the geometry that mapping to the
  // screen and the window manager's move use at once, and the window manager confirms it.
  handle->setPosition(true_origin);
  ++corrections_;
  return false;
}

}  // namespace gleam::app

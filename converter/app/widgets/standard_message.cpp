/*
 * Shows a modal QMessageBox captioned with the application's name, styled by the sheet here and
 * the interface font. CentreOver runs from the box's show event, after the box has settled its
 * size, and places the box over its owner's window, kept inside the available area of the screen.
 */
#include "converter/app/widgets/standard_message.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "converter/app/widgets/window_chrome.h"

namespace gleam::app {

QString StandardDialogStyle() {
  return QStringLiteral(R"(
QMessageBox { background: #f3f4f6; }
QMessageBox QLabel { color: #252d3a; font-family: "Liberation Sans"; font-size: 12px; }
QMessageBox QPushButton {
  min-width: 64px; min-height: 20px; padding: 2px 10px; color: #1b2a44;
  font-family: "Liberation Sans"; font-size: 12px; font-weight: bold;
  border: 1px solid #a9b3c1; border-radius: 3px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 white, stop:1 #e3e7ed);
}
QMessageBox QPushButton:hover, QMessageBox QPushButton:focus { border-color: #f2a21d;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fffaef, stop:1 #fce6bd); }
QMessageBox QPushButton:pressed { background: #f7d9a0; }
)");
}

void CentreOver(QWidget* window, QWidget* owner) {
  // The owner's top-level window is the reference, so a child widget passed as owner still centres
  // the box over its whole window.
  QWidget* over = owner != nullptr ? owner->window() : nullptr;
  QScreen* screen = over != nullptr ? over->screen() : QGuiApplication::primaryScreen();
  const QRect area =
      over != nullptr ? over->frameGeometry() : (screen != nullptr ? screen->geometry() : QRect());
  // Each dimension is the larger of the frame size and the widget size, so a frame geometry that
  // is still smaller than the widget does not shrink the size used.
  const QSize size = window->frameGeometry().size().expandedTo(window->size());
  QPoint top_left(area.width() / 2 + area.left() - size.width() / 2,
                  area.height() / 2 + area.top() - size.height() / 2);
  if (screen != nullptr) {
    const QRect bounds = screen->availableGeometry();
    // Keeps the whole window on the available area: with left 0, right 1919 and a width of 400, x
    // stays within 0..1520; the max keeps the upper bound at or above the lower when the window is
    // wider than the area, as std::clamp needs.
    top_left.setX(
        std::clamp(top_left.x(), bounds.left(), std::max(bounds.left(), bounds.right() + 1 - size.width())));
    top_left.setY(
        std::clamp(top_left.y(), bounds.top(), std::max(bounds.top(), bounds.bottom() + 1 - size.height())));
  }
  window->move(top_left);
}

namespace {

// A message box that centres itself once its final size is known: the box settles its
// size while it is being shown, after any placement made before.
class CentredMessageBox : public QMessageBox {
 public:
  CentredMessageBox(QMessageBox::Icon icon, const QString& text, QWidget* owner)
      : QMessageBox(icon, QApplication::applicationName(), text, QMessageBox::Ok, owner), owner_(owner) {}

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    CentreOver(this, owner_);
  }

 private:
  QWidget* owner_;
};

}  // namespace

void ShowStandardMessage(QWidget* owner, QMessageBox::Icon icon, const QString& text) {
  CentredMessageBox box(icon, text, owner);
  box.setObjectName(QStringLiteral("standard_message"));
  box.setFont(InterfaceFont(12));
  box.setStyleSheet(StandardDialogStyle());
  // The box lives on the stack, and exec returns only when it is closed.
  box.exec();
}

}  // namespace gleam::app

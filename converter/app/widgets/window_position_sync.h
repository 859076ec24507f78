#pragma once

#include <QObject>

namespace gleam::app {

// Keeps each window's idea of its own screen position true. A window manager that frames a
// window after Qt asked for the window's position can leave Qt believing the window sits
// at the screen's corner; everything placed from that belief then lands in the wrong spot
// (a combo box's list opens at the combo's position taken as a screen position, and the
// first drag of the window moves it by its own offset). A mouse press carries the true
// answer: the pointer's screen position from the window system minus its place in the
// window. Installed on the application, this filter compares the two on every press from
// the window system and sets the window's position to its true place where they differ,
// before the pressed control sees the press.
class WindowPositionSync : public QObject {
  Q_OBJECT

 public:
  explicit WindowPositionSync(QObject* parent = nullptr);

  // Presses corrected so far (for tests and diagnostics).
  int corrections() const { return corrections_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int corrections_ = 0;
};

}  // namespace gleam::app

#pragma once

#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace gleam::app {

// Gives a frameless window its rounded outline: the region from (1, 1) to
// (width, height) with 9 x 9 corner ellipses, so the first row and column are cut off.
void ApplyRoundedOutline(QWidget* window);

// Lets the window manager move the window with the mouse until the button is released.
void StartWindowDrag(QWidget* window);

// The background picture of a frameless window: any mouse button pressed on it drags
// the window. The window manager's move starts only once the pointer has moved with the
// button held: a move started by a tap that is already over (a touchpad tap lasts a few
// milliseconds) would leave the window manager moving the window until the next click.
class TBackgroundImage : public QWidget {
  Q_OBJECT

 public:
  explicit TBackgroundImage(QWidget* parent = nullptr);
  void setPicture(const QPixmap& picture);
  const QPixmap& Picture() const { return picture_; }

 signals:
  void pressed();
  // The window manager has been asked to move the window.
  void dragStarted();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Pointer travel, in pixels, that turns a press into a window drag.
  static constexpr int kDragStartDistance = 3;

  QPixmap picture_;
  bool drag_armed_ = false;
  QPointF press_position_;
};

// A picture of the program's artwork by its file name ("main_background.png"); a null
// pixmap when there is no such picture.
QPixmap ArtPixmap(const QString& name);

// The interface font (Liberation Sans) at a pixel height.
QFont InterfaceFont(int pixel_size, bool bold = false);

}  // namespace gleam::app

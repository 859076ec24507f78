#pragma once

#include <QPixmap>
#include <QWidget>

namespace gleam::app {

// An image control that reports the pointer entering and leaving it, and its presses
// and releases (the text-less picture buttons of the dialogs).
class TVellImage : public QWidget {
  Q_OBJECT

 public:
  explicit TVellImage(QWidget* parent = nullptr);

  void setPicture(const QPixmap& picture);
  const QPixmap& Picture() const { return picture_; }

 signals:
  void mouseEntered();
  void mouseLeft();
  void mousePressed(Qt::MouseButton button);
  void mouseReleased(Qt::MouseButton button);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPixmap picture_;
};

}  // namespace gleam::app

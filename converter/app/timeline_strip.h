#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>

namespace gleam::app {

// The timeline strip (PaintBox1): shows the picture its owner composes, or nothing, and
// reports presses with the x position inside the strip.
class TTimelineStrip : public QWidget {
  Q_OBJECT

 public:
  explicit TTimelineStrip(QWidget* parent = nullptr);

  // The composed strip; a null pixmap lets the background show through.
  void setComposed(const QPixmap& composed);
  const QPixmap& composed() const { return composed_; }

 signals:
  void pressedAt(int x);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QPixmap composed_;
};

}  // namespace gleam::app

#pragma once

#include <QColor>
#include <QWidget>

namespace gleam::convert {

// A plain colour shape with a hand cursor that reports mouse presses (the icon pane's
// transparent-colour swatch).
class TColourSwatch : public QWidget {
  Q_OBJECT

 public:
  explicit TColourSwatch(QWidget* parent = nullptr);

  void setBrushColor(const QColor& colour);
  const QColor& BrushColor() const { return colour_; }

 signals:
  void mousePressed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QColor colour_ = Qt::white;
};

}  // namespace gleam::convert

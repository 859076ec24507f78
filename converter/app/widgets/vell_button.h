#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace gleam::app {

// The picture button of every window: draws one frame of a four-frame strip
// (0 normal, 1 hover, 2 pressed, 3 disabled) and, when animated, cross-fades from the
// normal to the hover frame and back on a 10 ms timer.
class TVellButton : public QWidget {
  Q_OBJECT

 public:
  enum Frame { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };
  static constexpr int kFadeIntervalMs = 10;
  static constexpr int kFadeStep = 10;

  explicit TVellButton(QWidget* parent = nullptr);

  // Copies the strip; a strip with a positive size resizes the button to one frame and
  // turns the fade on.
  void setPicture(const QPixmap& strip);
  // Sets the strip as laid out on a window: the size and the fade flag are given.
  void setPicture(const QPixmap& strip, bool ani);
  const QPixmap& Picture() const { return picture_; }

  void setAni(bool ani) { ani_ = ani; }
  bool Ani() const { return ani_; }

  void setMYText(const QString& text);
  void setMYTextColor(const QColor& colour);
  const QString& MYText() const { return my_text_; }

  int frame_width() const { return picture_.isNull() ? 0 : picture_.width() / 4; }
  int fade_level() const { return fade_level_; }
  bool fading_in() const { return fading_in_; }
  bool fading_out() const { return fading_out_; }
  bool fade_timer_active() const { return fade_timer_.isActive(); }
  // What the button shows now (its last drawn frame or fade step).
  QImage shown_image() const;

  // One tick of the fade timer; public so that a fade can be stepped deterministically.
  void FadeStep();

 signals:
  void clicked();
  void mouseEntered();
  void mouseLeft();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QImage FrameImage(int frame) const;
  void DrawFrame(int frame);
  void StopFade();

  QPixmap picture_;
  bool ani_ = false;
  QString my_text_;
  QColor my_text_colour_ = Qt::black;
  int fade_level_ = 0;
  bool fading_in_ = false;
  bool fading_out_ = false;
  QImage shown_;
  QTimer fade_timer_;
};

// Moves every colour byte of `normal` level/256 of the way toward `hover` (rounding
// toward minus infinity) through the shared product table. Both images must be
// Format_RGB888 or Format_RGB32 of the same size.
void BlendTowardHover(QImage& normal, const QImage& hover, int level);

// The shared product table entry (level * difference) >> 8, for level 0..255 and
// difference -255..255.
int VellProduct(int level, int difference);

}  // namespace gleam::app

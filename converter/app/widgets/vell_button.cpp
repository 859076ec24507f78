/*
 * Draws one frame of a strip cut into four equal frames and cross-fades between the normal and
 * hover frames. Entering or leaving sets a direction and starts the timer. Each FadeStep blends
 * the normal frame toward hover by fade_level_ and moves the level by kFadeStep, and once the
 * level leaves 0..255 it draws the end frame exactly and stops. Press, release and enabling stop
 * any fade and draw a fixed frame. The blend reads a product table built once and shared by all
 * buttons.
 */
#include "converter/app/widgets/vell_button.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <array>

#include "converter/app/widgets/window_chrome.h"

namespace gleam::app {
namespace {

constexpr int kLevels = 256;
constexpr int kDifferences = 511;  // -255 .. 255

// T[a][d] = (a * d) >> 8 (arithmetic shift), built once and shared by every button.
const std::array<int, kLevels * kDifferences>& ProductTable() {
  static const auto table = [] {
    std::array<int, kLevels * kDifferences> t{};
    for (int a = 0; a < kLevels; ++a) {
      // The arithmetic shift rounds a negative product toward minus infinity: a = 128, d = -1
      // gives -128 >> 8 = -1, not 0.
      for (int d = -255; d <= 255; ++d) t[a * kDifferences + d + 255] = (a * d) >> 8;
    }
    return t;
  }();
  return table;
}

}  // namespace

int VellProduct(int level, int difference) {
  level = std::clamp(level, 0, 255);
  difference = std::clamp(difference, -255, 255);
  return ProductTable()[level * kDifferences + difference + 255];
}

void BlendTowardHover(QImage& normal, const QImage& hover, int level) {
  const auto& table = ProductTable();
  // Points at the difference-zero entry of the level's row, so a signed difference t - s indexes
  // it directly.
  const int* row_of_level = table.data() + std::clamp(level, 0, 255) * kDifferences + 255;
  const int bytes_per_line = normal.width() * (normal.depth() / 8);
  for (int y = 0; y < normal.height() && y < hover.height(); ++y) {
    uchar* s = normal.scanLine(y);
    const uchar* t = hover.constScanLine(y);
    // Example: s = 100, t = 200 at level 128 gives 100 + (128 * 100 >> 8) = 150.
    for (int i = 0; i < bytes_per_line; ++i) s[i] = static_cast<uchar>(s[i] + row_of_level[t[i] - s[i]]);
  }
}

TVellButton::TVellButton(QWidget* parent) : QWidget(parent) {
  resize(105, 105);
  fade_timer_.setInterval(kFadeIntervalMs);
  connect(&fade_timer_, &QTimer::timeout, this, &TVellButton::FadeStep);
  ProductTable();
}

void TVellButton::setPicture(const QPixmap& strip) {
  picture_ = strip;
  if (strip.width() > 0 && strip.height() > 0) {
    // The button takes one frame's size: a 420-wide strip gives a width of 105.
    resize(strip.width() / 4, strip.height());
    ani_ = true;
  }
  shown_ = FrameImage(kNormal);
  update();
}

void TVellButton::setPicture(const QPixmap& strip, bool ani) {
  setPicture(strip);
  ani_ = ani;
}

void TVellButton::setMYText(const QString& text) {
  my_text_ = text;
  update();
}

void TVellButton::setMYTextColor(const QColor& colour) {
  my_text_colour_ = colour;
  update();
}

QImage TVellButton::FrameImage(int frame) const {
  if (picture_.isNull()) return {};
  const int w = frame_width();
  return picture_.copy(frame * w, 0, w, picture_.height()).toImage().convertToFormat(QImage::Format_RGB888);
}

QImage TVellButton::shown_image() const {
  // A disabled button always shows frame 3, whatever shown_ holds.
  return isEnabled() ? shown_ : FrameImage(kDisabled);
}

void TVellButton::DrawFrame(int frame) {
  shown_ = FrameImage(frame);
  update();
}

void TVellButton::StopFade() {
  fade_timer_.stop();
  fading_in_ = false;
  fading_out_ = false;
}

void TVellButton::FadeStep() {
  QImage normal = FrameImage(kNormal);
  const QImage hover = FrameImage(kHover);
  if (fading_in_) {
    BlendTowardHover(normal, hover, fade_level_);
    shown_ = normal;
    fade_level_ += kFadeStep;
  }
  if (fading_out_) {
    BlendTowardHover(normal, hover, fade_level_);
    shown_ = normal;
    fade_level_ -= kFadeStep;
  }
  update();
  // Starting from 0, a fade in blends at 0, 10, ..., 250 and on its 26th tick reaches 260, so the
  // hover frame is drawn exactly and the fade stops; a fade out from 255 ends at -5 after 26
  // ticks. A fade reversed half-way goes on from the level it had reached.
  if (fade_level_ >= 0 && fade_level_ <= 255) return;
  if (fading_in_) {
    fade_level_ = 255;
    DrawFrame(kHover);
  }
  if (fading_out_) {
    fade_level_ = 0;
    DrawFrame(kNormal);
  }
  StopFade();
}

void TVellButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QImage image = shown_image();
  if (!image.isNull()) painter.drawImage(0, 0, image);
  if (my_text_.isEmpty()) return;
  painter.setFont(InterfaceFont(18, true));
  painter.setPen(my_text_colour_);
  const int text_width = painter.fontMetrics().horizontalAdvance(my_text_);
  painter.drawText(width() / 2 - text_width / 2 - 20, 9 + painter.fontMetrics().ascent(), my_text_);
}

void TVellButton::enterEvent(QEnterEvent* event) {
  if (isEnabled()) {
    if (ani_) {
      fading_in_ = true;
      fading_out_ = false;
      fade_timer_.start();
    } else {
      DrawFrame(kHover);
    }
  }
  QWidget::enterEvent(event);
  emit mouseEntered();
}

void TVellButton::leaveEvent(QEvent* event) {
  if (isEnabled()) {
    if (ani_) {
      fading_out_ = true;
      fading_in_ = false;
      fade_timer_.start();
    } else {
      DrawFrame(kNormal);
    }
  }
  QWidget::leaveEvent(event);
  emit mouseLeft();
}

void TVellButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    StopFade();
    // After a press the level is full, so a later leave fades out from the hover end.
    fade_level_ = 255;
    DrawFrame(kPressed);
  }
  QWidget::mousePressEvent(event);
  event->accept();
}

void TVellButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  StopFade();
  DrawFrame(kHover);
  QWidget::mouseReleaseEvent(event);
  event->accept();
  // Clicked is emitted only for a release inside the button; a release outside still draws the
  // hover frame.
  if (rect().contains(event->position().toPoint())) emit clicked();
}

void TVellButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    StopFade();
    // Enabling or disabling drops back to the normal frame at level 0, so the next entry fades in
    // from the start.
    fade_level_ = 0;
    shown_ = FrameImage(kNormal);
    update();
  }
  QWidget::changeEvent(event);
}

}  // namespace gleam::app

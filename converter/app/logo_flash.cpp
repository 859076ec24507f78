/*
 * Fades the splash in and out with two timers that share fade_level and fading_out. Timer1 steps
 * the opacity every 30 ms, Timer2 holds full opacity between the fades, and the dialog closes
 * itself once the level drops below zero. Mouse presses and releases on the picture reach
 * ClickRule through the event filter.
 */
#include "converter/app/logo_flash.h"

#include <QEvent>

#include "converter/app/widgets/window_chrome.h"

namespace gleam::app {

namespace {
constexpr int kFadeInStep = 15;
constexpr int kFadeOutStep = 10;
}  // namespace

Tlogo_flash::Tlogo_flash(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("logo_flash");
  setWindowTitle(QStringLiteral("Gleamcast"));
  setFixedSize(kWidth, kHeight);
  setModal(true);
  SetOpacity(0);

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(0, 0, kWidth, kHeight);
  Image1->setPixmap(ArtPixmap("splash.jpg"));
  Image1->installEventFilter(this);

  Timer1 = new QTimer(this);
  Timer1->setInterval(30);
  connect(Timer1, &QTimer::timeout, this, &Tlogo_flash::Timer1Timer);
  Timer2 = new QTimer(this);
  Timer2->setInterval(2000);
  connect(Timer2, &QTimer::timeout, this, &Tlogo_flash::Timer2Timer);
}

void Tlogo_flash::SetOpacity(int level) {
  opacity_ = level & 0xFF;
  setWindowOpacity(opacity_ / 255.0);
}

void Tlogo_flash::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void Tlogo_flash::FormShow() {
  Timer1->start();
  fade_level = 0;
  fading_out = false;
}

void Tlogo_flash::Timer1Timer() {
  if (fade_level > 255) {
    fade_level = 255;
    Timer1->stop();
    Timer2->start();
  }
  // The opacity is set before the step, so each tick shows the level reached on the previous tick,
  // and the close check runs only after the step.
  SetOpacity(fade_level);
  fade_level += fading_out ? -kFadeOutStep : kFadeInStep;
  if (fade_level < 0) {
    Timer1->stop();
    Timer2->stop();
    close();
  }
}

void Tlogo_flash::Timer2Timer() {
  fading_out = true;
  Timer2->stop();
  Timer1->start();
}

// During the fade-in it jumps to full opacity and starts the hold, during the hold it starts the
// fade-out, and during the fade-out it does nothing. A press during the fade-in starts the hold
// and the release then ends it, so one click skips the hold.
void Tlogo_flash::ClickRule() {
  if (Timer1->isActive() && !fading_out) {
    fade_level = 255;
    Timer1->stop();
    Timer2->start();
    SetOpacity(255);
  } else if (Timer2->isActive()) {
    fading_out = true;
    Timer2->stop();
    Timer1->start();
  }
}

void Tlogo_flash::Image1MouseDown() {
  ClickRule();
}

void Tlogo_flash::Image1MouseUp() {
  ClickRule();
}

bool Tlogo_flash::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Image1) {
    if (event->type() == QEvent::MouseButtonPress) Image1MouseDown();
    if (event->type() == QEvent::MouseButtonRelease) Image1MouseUp();
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace gleam::app

#pragma once

#include <QDialog>
#include <QLabel>
#include <QTimer>

namespace gleam::app {

// The start-up splash: fades in on a 30 ms timer in steps of 15, holds, fades out in
// steps of 10 and closes; a click shortens it.
class Tlogo_flash : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 400;
  static constexpr int kHeight = 220;

  explicit Tlogo_flash(QWidget* parent = nullptr);

  QLabel* Image1;
  QTimer* Timer1;  // fade, 30 ms
  QTimer* Timer2;  // hold, 2000 ms
  int fade_level = 0;
  bool fading_out = false;
  // The opacity last set, 0..255 (the low byte of the fade level).
  int opacity() const { return opacity_; }

  void FormShow();
  void Timer1Timer();
  void Timer2Timer();
  void Image1MouseDown();
  void Image1MouseUp();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetOpacity(int level);
  void ClickRule();

  int opacity_ = 0;
};

}  // namespace gleam::app

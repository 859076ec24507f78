#pragma once

#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <array>

#include "converter/app/widgets/vell_button.h"
#include "converter/app/widgets/window_chrome.h"

namespace gleam::effects {

// What the effect picker uses of the main window.
struct PickerMainWindow {
  QWidget* window = nullptr;                   // the main window, which the picker docks to
  QLabel* Label11 = nullptr;                   // the effect label
  QLabel* effects_Image = nullptr;             // the 20 x 20 effect picture
  const QList<QPixmap>* ImageList1 = nullptr;  // the twelve effect pictures, in tag order
  QWidget* VellButton1 = nullptr;              // the effect button that opens the picker
  bool* dock_follow = nullptr;                 // the windows follow each other's moves while set
  bool* dock_on_left = nullptr;                // the picker docks at the main window's left edge
};

// The effect picker: a narrow frameless 214 x 544 window that slides out from behind the
// main window's right edge, offers the twelve effects as a column of picture buttons and,
// while open, stays docked to the main window. When the screen has no room for it right of
// the main window, it docks the same way at the main window's left edge instead. Controls and handlers carry
// the product's names.
class TForm3 : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 214;
  static constexpr int kHeight = 544;
  static constexpr int kSlideStep = 20;
  static constexpr int kSlideWaitMs = 10;

  explicit TForm3(QWidget* parent = nullptr);

  // Set once at start-up.
  void SetMainWindow(const PickerMainWindow& main);

  app::TBackgroundImage* Image1;
  app::TVellButton* VellButton4;  // close
  // The twelve effect buttons by tag: VellButton1, 2, 3, 5, 6, ..., 13.
  std::array<app::TVellButton*, 12> effect_buttons;

  // The main window's effect button: disables it, shows the picker and slides it out.
  void Open();
  void SlideOut();
  void SlideIn();
  // Picks the effect of the clicked effect button.
  void VellButton1Click(app::TVellButton* sender);
  void VellButton4Click();

  // The rounded visible area from (left, 0) to (width, height), 9 x 9 corner ellipses.
  static QRegion RoundedRegion(int left, int width, int height);

  // The side of the main window the picker docks at, chosen when it slides out: the right
  // unless the screen has no room there for the picker and has room on the left (where
  // neither side has room, the right, as the picker always docked).
  bool DocksOnLeft() const;
  static bool ChooseLeftSide(const QRect& main_window, int picker_width, const QRect& screen);

 signals:
  // One step of an animation: `hidden` pixels of the picker's width are cut off at the
  // side that faces the main window; `left` is its window position.
  void SlideStep(int hidden, int left);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  void FormClose();
  void SetDockFollow(bool on);
  bool DockFollow() const;
  void SetDocksOnLeft(bool on);
  void Step(int hidden, int left);
  // The picker's left edge when `hidden` pixels of it are still behind the main window.
  int SlideLeft(int hidden, int overlap) const;

  PickerMainWindow main_;
  bool own_dock_follow_ = false;  // used until a main window is set
  bool own_dock_on_left_ = false;
};

}  // namespace gleam::effects

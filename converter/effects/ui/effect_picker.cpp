/*
 * Builds the picker's button column and runs its slides as blocking loops on the GUI thread: each
 * step sleeps, masks off the side facing the main window, moves the picker and lets pending events
 * run. Docking state lives in the main window's flags once SetMainWindow has given their
 * addresses, else in the picker's own fields. While the follow flag is set, moving the picker
 * moves the main window too, so the slides clear it first. Open disables the main window's effect
 * button and closing enables it again.
 */
#include "converter/effects/ui/effect_picker.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMoveEvent>
#include <QPainterPath>
#include <QScreen>
#include <QShowEvent>
#include <QThread>
#include <algorithm>

#include "converter/effects/frame_effect.h"

namespace gleam::effects {
namespace {

// The effect buttons' names, by tag: the designer numbered them around the close button.
constexpr std::array<const char*, 12> kButtonNames = {
    "VellButton1", "VellButton2", "VellButton3",  "VellButton5",  "VellButton6",  "VellButton7",
    "VellButton8", "VellButton9", "VellButton10", "VellButton11", "VellButton12", "VellButton13"};

void LetEventsRun() {
  QCoreApplication::processEvents();
}

void Pause() {
  // 10 ms per step: a 214-pixel slide takes 11 steps of 20 pixels.
  QThread::msleep(TForm3::kSlideWaitMs);
}

}  // namespace

TForm3::TForm3(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName("Form3");
  // An open picker does not keep the program running once the main window has closed.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(QStringLiteral("Effects"));
  setFixedSize(kWidth, kHeight);

  Image1 = new app::TBackgroundImage(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(0, 0, kWidth, kHeight);
  Image1->setPicture(app::ArtPixmap("picker_background.png"));

  VellButton4 = new app::TVellButton(this);
  VellButton4->setObjectName("VellButton4");
  VellButton4->setPicture(app::ArtPixmap("button_close.png"), true);
  VellButton4->setGeometry(149, 1, 56, 22);
  VellButton4->setToolTip(QStringLiteral("Close"));
  connect(VellButton4, &app::TVellButton::clicked, this, &TForm3::VellButton4Click);

  for (int tag = 0; tag < 12; ++tag) {
    auto* button = new app::TVellButton(this);
    button->setObjectName(kButtonNames[tag]);
    button->setPicture(app::ArtPixmap(QString("picker_effect_%1.png").arg(tag, 2, 10, QChar('0'))), true);
    // 40-pixel rows from y = 36: tag 11 ends at 516, inside the 544-pixel height.
    button->setGeometry(7, 36 + 40 * tag, 192, 40);
    button->setToolTip(QString::fromLatin1(kEffectNames[tag].data(), kEffectNames[tag].size()));
    // One slot for all twelve buttons; the captured pointer tells VellButton1Click which one was
    // clicked.
    connect(button, &app::TVellButton::clicked, this, [this, button] { VellButton1Click(button); });
    effect_buttons[tag] = button;
  }
  FormCreate();
}

void TForm3::SetMainWindow(const PickerMainWindow& main) {
  main_ = main;
  // The flag now lives in the main window, so it is cleared there.
  SetDockFollow(false);
}

QRegion TForm3::RoundedRegion(int left, int width, int height) {
  if (left >= width || height <= 0) return {};
  QPainterPath outline;
  outline.addRoundedRect(QRectF(left, 0, width - left, height), 4.5, 4.5);
  return QRegion(outline.toFillPolygon().toPolygon());
}

void TForm3::FormCreate() {
  setMask(RoundedRegion(0, width(), height()));
  SetDockFollow(false);
}

void TForm3::FormShow() {
  // Qt reads an empty mask as "no mask at all"; one pixel outside the window shows nothing,
  // as the empty rounded rectangle does.
  setMask(QRegion(-1, -1, 1, 1));
}

void TForm3::showEvent(QShowEvent* event) {
  // Only a show the program asks for hides the window before it slides out; a spontaneous one from
  // the window system leaves the mask alone.
  if (!event->spontaneous()) FormShow();
  QWidget::showEvent(event);
}

void TForm3::Open() {
  // Disabled so the picker cannot be opened again while open; FormClose enables it.
  if (main_.VellButton1 != nullptr) main_.VellButton1->setEnabled(false);
  show();
  SlideOut();
}

bool TForm3::DockFollow() const {
  return main_.dock_follow != nullptr ? *main_.dock_follow : own_dock_follow_;
}

void TForm3::SetDockFollow(bool on) {
  if (main_.dock_follow != nullptr) {
    *main_.dock_follow = on;
  } else {
    own_dock_follow_ = on;
  }
}

bool TForm3::DocksOnLeft() const {
  return main_.dock_on_left != nullptr ? *main_.dock_on_left : own_dock_on_left_;
}

void TForm3::SetDocksOnLeft(bool on) {
  if (main_.dock_on_left != nullptr) {
    *main_.dock_on_left = on;
  } else {
    own_dock_on_left_ = on;
  }
}

bool TForm3::ChooseLeftSide(const QRect& main_window, int picker_width, const QRect& screen) {
  // Room counted from 2 pixels inside the main window's right edge. Screen 0..1919, main window
  // 300..1799: room right 1920 - 1798 = 122 < 214, room left 302, so the left side.
  const int room_right = screen.right() + 1 - (main_window.right() + 1 - 2);
  const int room_left = main_window.left() + 2 - screen.left();
  return room_right < picker_width && room_left >= picker_width;
}

int TForm3::SlideLeft(int hidden, int overlap) const {
  const int main_left = main_.window != nullptr ? main_.window->x() : 0;
  const int main_width = main_.window != nullptr ? main_.window->width() : 0;
  // Main window at x 100, width 400, docked right: hidden 214 with overlap 1 puts the picker at
  // 285, fully behind it; hidden 0 puts it at 499.
  if (DocksOnLeft()) return main_left - width() + hidden + overlap;
  return main_left + main_width - hidden - overlap;
}

void TForm3::Step(int hidden, int left) {
  if (DocksOnLeft()) {
    // The hidden part is masked off on the side that touches the main window.
    setMask(RoundedRegion(0, width() - hidden, height()));
  } else {
    setMask(RoundedRegion(hidden, width(), height()));
  }
  move(left, y());
  emit SlideStep(hidden, left);
}

void TForm3::SlideOut() {
  // Off during the slide so that moveEvent does not drag the main window along with each step.
  SetDockFollow(false);
  if (main_.window != nullptr) {
    const QScreen* screen = main_.window->screen();
    if (screen != nullptr)
      SetDocksOnLeft(ChooseLeftSide(main_.window->frameGeometry(), width(), screen->availableGeometry()));
  }
  move(x(), main_.window != nullptr ? main_.window->y() : y());
  int c = width();
  // Sleeps before each step, so the first visible state already hides width - 20 pixels; the loop
  // ends with the picker fully shown, then docking resumes.
  while (c > 0) {
    Pause();
    c = std::max(c - kSlideStep, 0);
    Step(c, SlideLeft(c, 1));
    LetEventsRun();
  }
  SetDockFollow(true);
}

void TForm3::SlideIn() {
  SetDockFollow(false);
  move(x(), main_.window != nullptr ? main_.window->y() : y());
  int c = 0;
  // Steps before sleeping, starting fully shown: c = 0, 20, ..., 200 for width 214, then the
  // window closes.
  while (c < width()) {
    Step(c, SlideLeft(c, 0));
    LetEventsRun();
    Pause();
    c = std::min(c + kSlideStep, width());
  }
  SetDockFollow(true);
  close();
}

void TForm3::VellButton1Click(app::TVellButton* sender) {
  const auto found = std::find(effect_buttons.begin(), effect_buttons.end(), sender);
  // A sender that is not one of the twelve buttons is ignored.
  if (found == effect_buttons.end()) return;
  const int tag = static_cast<int>(found - effect_buttons.begin());
  if (main_.Label11 != nullptr) {
    main_.Label11->setText(QString::fromLatin1(kEffectNames[tag].data(), kEffectNames[tag].size()));
    main_.Label11->adjustSize();
  }
  if (main_.effects_Image != nullptr && main_.ImageList1 != nullptr && tag < main_.ImageList1->size()) {
    main_.effects_Image->setPixmap(main_.ImageList1->at(tag));
  }
  SlideIn();
}

void TForm3::VellButton4Click() {
  SlideIn();
}

void TForm3::FormClose() {
  if (main_.VellButton1 != nullptr) main_.VellButton1->setEnabled(true);
}

void TForm3::closeEvent(QCloseEvent* event) {
  FormClose();
  QWidget::closeEvent(event);
}

void TForm3::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (!DockFollow() || main_.window == nullptr) return;
  SetDockFollow(false);
  // The windows keep a 2-pixel overlap: picker at x 500 docked right with a main window 400 wide
  // moves the main window to 102.
  main_.window->move(DocksOnLeft() ? x() + width() - 2 : x() - main_.window->width() + 2, y());
  SetDockFollow(true);
}

}  // namespace gleam::effects

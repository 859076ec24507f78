#include "converter/app/widgets/window_position_sync.h"

#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QWindow>

namespace gleam::app {
namespace {

// Sends a press as the window system delivers it: its screen position is the pointer's
// true one, whatever the window believes about its own place.
void PressFromWindowSystem(QWidget* target, QPoint local, QPoint true_global) {
  QMouseEvent press(QEvent::MouseButtonPress, local, local, true_global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QSpontaneKeyEvent::setSpontaneous(&press);
  qApp->notify(target, &press);  // sendEvent would mark it as the program's own
}

// The window manager placed the window at 240,180 while the window still believes it is
// at 0,0: the first press puts the belief right before the pressed control sees it.
TEST(WindowPositionSync, APressCorrectsAStaleWindowPosition) {
  WindowPositionSync sync;
  qApp->installEventFilter(&sync);
  QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
  window.setGeometry(0, 0, 400, 300);
  auto* combo = new QLabel(QStringLiteral("Original Size"), &window);
  combo->setGeometry(150, 60, 120, 20);
  window.show();
  QCoreApplication::processEvents();

  QPoint seen_by_combo;
  struct Watch : QObject {
    QPoint* seen;
    QWidget* combo;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (watched == combo && event->type() == QEvent::MouseButtonPress)
        *seen = combo->mapToGlobal(QPoint(0, 0));
      return false;
    }
  } watch;
  watch.seen = &seen_by_combo;
  watch.combo = combo;
  combo->installEventFilter(&watch);

  const QPoint true_origin(240, 180);
  PressFromWindowSystem(combo, QPoint(10, 5), true_origin + QPoint(150 + 10, 60 + 5));
  EXPECT_EQ(window.windowHandle()->position(), true_origin);
  EXPECT_EQ(seen_by_combo, true_origin + QPoint(150, 60)) << "corrected before the combo handles the press";
  EXPECT_EQ(sync.corrections(), 1);

  // A window that knows its place is left alone, as are presses the program made itself.
  QCoreApplication::processEvents();
  PressFromWindowSystem(combo, QPoint(3, 3), true_origin + QPoint(153, 63));
  QMouseEvent synthetic(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), QPointF(900, 900),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(combo, &synthetic);
  QCoreApplication::processEvents();
  EXPECT_EQ(window.pos(), true_origin);
  EXPECT_EQ(sync.corrections(), 1);
  qApp->removeEventFilter(&sync);
}

}  // namespace
}  // namespace gleam::app

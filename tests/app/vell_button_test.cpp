/*
 * Tests the fading image button and its blend arithmetic. A strip holds four frames side by side
 * (normal, hover, pressed, disabled), and hovering blends normal toward hover step by step at a
 * fade level from 0 to 255. The tests drive the fade by calling FadeStep directly instead of
 * waiting on the timer, and read the shown picture's top-left red byte to tell which frame or
 * blend level is on screen. VellProduct and BlendTowardHover are checked on their own.
 */
#include "converter/app/widgets/vell_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QTest>
#include <vector>

namespace gleam::app {
namespace {

// A strip whose four frames are flat greys: normal 0, hover 255, pressed 100, disabled 50
// (so a shown pixel's red byte tells which frame or which fade level is on screen).
QPixmap GreyStrip(int w = 4, int h = 3) {
  // Frames are laid left to right, so the strip is four frames wide and one frame high.
  QImage strip(w * 4, h, QImage::Format_RGB888);
  const int greys[4] = {0, 255, 100, 50};
  QPainter p(&strip);
  for (int k = 0; k < 4; ++k) p.fillRect(k * w, 0, w, h, QColor(greys[k], greys[k], greys[k]));
  p.end();
  return QPixmap::fromImage(strip);
}

int ShownGrey(const TVellButton& button) {
  // Every frame is one flat grey, so a single pixel is enough to identify it.
  return qRed(button.shown_image().pixel(0, 0));
}

// The grey a fade level shows between normal 0 and hover 255.
int GreyAtLevel(int level) {
  // Matches the blend for normal 0 and hover 255. For example, level 100 gives 25500 >> 8 = 99.
  return (level * 255) >> 8;
}

void Enter(TVellButton& button) {
  QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QApplication::sendEvent(&button, &event);
}

void Leave(TVellButton& button) {
  QEvent event(QEvent::Leave);
  QApplication::sendEvent(&button, &event);
}

// Steps the running fade to its end and returns the level before each step.
std::vector<int> RunFade(TVellButton& button) {
  std::vector<int> levels;
  // The cap of 100 steps stops the test from looping forever if the timer never stops.
  while (button.fade_timer_active() && levels.size() < 100) {
    levels.push_back(button.fade_level());
    button.FadeStep();
  }
  return levels;
}

TEST(VellBlend, ProductTableShiftsTowardMinusInfinity) {
  // Each result is the product shifted right by 8, rounding down. For example, 128 * -100 = -12800
  // gives -50 and 150; 10 * -100 = -1000 gives -4, not -3, and 196; 1 * -1 gives -1.
  EXPECT_EQ(200 + VellProduct(128, -100), 150);
  EXPECT_EQ(200 + VellProduct(10, -100), 196);
  EXPECT_EQ(VellProduct(255, 255), 254);
  EXPECT_EQ(VellProduct(0, -255), 0);
  EXPECT_EQ(VellProduct(1, -1), -1);
}

TEST(VellBlend, MovesEveryByteTowardTheHoverPicture) {
  QImage normal(2, 1, QImage::Format_RGB888);
  QImage hover(2, 1, QImage::Format_RGB888);
  normal.setPixelColor(0, 0, QColor(200, 0, 255));
  hover.setPixelColor(0, 0, QColor(100, 255, 0));
  normal.setPixelColor(1, 0, QColor(10, 20, 30));
  hover.setPixelColor(1, 0, QColor(10, 20, 30));
  BlendTowardHover(normal, hover, 128);
  // Green moves 0 toward 255 by 127. Blue moves 255 toward 0 by (128 * -255) >> 8 = -128, ending
  // at 127; red moves 200 to 150.
  EXPECT_EQ(normal.pixelColor(0, 0), QColor(150, 127, 127));  // -127.5 floors to -128
  EXPECT_EQ(normal.pixelColor(1, 0), QColor(10, 20, 30));
}

TEST(VellButtonTest, PictureSetterSizesToOneFrameAndAnimates) {
  TVellButton button;
  // Before a picture is set, the button has a 105 by 105 default size.
  EXPECT_EQ(button.size(), QSize(105, 105));
  button.setPicture(GreyStrip(34, 31));
  // A 136-pixel strip sizes the button to one 34-pixel frame.
  EXPECT_EQ(button.size(), QSize(34, 31));
  EXPECT_TRUE(button.Ani());
  EXPECT_EQ(ShownGrey(button), 0);
}

TEST(VellButtonTest, FadeInShowsLevelsZeroToTwoFiftyThenHover) {
  TVellButton button;
  button.setPicture(GreyStrip());
  Enter(button);
  ASSERT_TRUE(button.fading_in());
  std::vector<int> expected;
  // Levels rise by 10 up to 250; the next step jumps to 255 and stops, 26 steps in all.
  for (int level = 0; level <= 250; level += 10) expected.push_back(level);
  std::vector<int> shown;
  while (button.fade_timer_active()) {
    shown.push_back(button.fade_level());
    button.FadeStep();
    // The final step stops the timer and shows the hover frame itself, so only the steps before it
    // are compared with the blend.
    if (button.fade_timer_active()) {
      EXPECT_EQ(ShownGrey(button), GreyAtLevel(shown.back()));
    }
  }
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(ShownGrey(button), 255);
  EXPECT_EQ(button.fade_level(), 255);
  EXPECT_FALSE(button.fading_in());
}

TEST(VellButtonTest, LeavingHalfwayFadesOutFromTheReachedLevel) {
  TVellButton button;
  button.setPicture(GreyStrip());
  Enter(button);
  for (int i = 0; i < 10; ++i) button.FadeStep();
  ASSERT_EQ(button.fade_level(), 100);
  Leave(button);
  EXPECT_TRUE(button.fading_out());
  // Fading out goes down by 10 from the level already reached, not from 255, and ends on the
  // normal frame.
  EXPECT_EQ(RunFade(button), (std::vector<int>{100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0}));
  EXPECT_EQ(ShownGrey(button), 0);
  EXPECT_EQ(button.fade_level(), 0);
}

TEST(VellButtonTest, PressAndReleaseLeaveHoverAtFullLevel) {
  TVellButton button;
  button.setPicture(GreyStrip());
  int clicks = 0;
  QObject::connect(&button, &TVellButton::clicked, [&] { ++clicks; });
  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(1, 1));
  // A press shows the pressed frame at once and sets the level to 255, so leaving later fades down
  // from full hover.
  EXPECT_EQ(ShownGrey(button), 100);
  EXPECT_EQ(button.fade_level(), 255);
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_EQ(ShownGrey(button), 255);
  EXPECT_EQ(clicks, 1);
  Leave(button);
  const std::vector<int> levels = RunFade(button);
  ASSERT_FALSE(levels.empty());
  EXPECT_EQ(levels.front(), 255);
  // From 255, the steps of 10 end with 5 as the last level recorded before the timer stops.
  EXPECT_EQ(levels.back(), 5);
}

TEST(VellButtonTest, WithoutAniSwitchesFramesAtOnce) {
  TVellButton button;
  // A false second argument turns off the fade, so enter and leave switch frames at once.
  button.setPicture(GreyStrip(), false);
  Enter(button);
  EXPECT_FALSE(button.fade_timer_active());
  EXPECT_EQ(ShownGrey(button), 255);
  Leave(button);
  EXPECT_EQ(ShownGrey(button), 0);
}

TEST(VellButtonTest, DisabledShowsFrameThreeAndIgnoresHover) {
  TVellButton button;
  button.setPicture(GreyStrip());
  button.setEnabled(false);
  // Disabling shows the fourth frame, and enabling again returns to the normal frame, not hover.
  EXPECT_EQ(ShownGrey(button), 50);
  Enter(button);
  EXPECT_FALSE(button.fade_timer_active());
  EXPECT_FALSE(button.fading_in());
  EXPECT_EQ(ShownGrey(button), 50);
  button.setEnabled(true);
  EXPECT_EQ(ShownGrey(button), 0);
}

}  // namespace
}  // namespace gleam::app

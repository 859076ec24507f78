#include <gtest/gtest.h>

#include <QTest>
#include <vector>

#include "converter/app/about_form.h"
#include "converter/app/logo_flash.h"
#include "platform/shell_open.h"

namespace gleam::app {
namespace {

// Runs fade ticks while the fade timer runs and records the opacity each tick shows.
std::vector<int> Ticks(Tlogo_flash& splash) {
  std::vector<int> shown;
  while (splash.Timer1->isActive() && shown.size() < 200) {
    splash.Timer1Timer();
    shown.push_back(splash.opacity());
  }
  return shown;
}

std::vector<int> Range(int from, int to, int step) {
  std::vector<int> values;
  for (int v = from; step > 0 ? v <= to : v >= to; v += step) values.push_back(v);
  return values;
}

TEST(Splash, CourseWithoutClicksHoldsTwice) {
  Tlogo_flash splash;
  EXPECT_EQ(splash.size(), QSize(400, 220));
  EXPECT_EQ(splash.opacity(), 0);
  splash.FormShow();
  std::vector<int> fade_in = Ticks(splash);
  // 0, 15, ..., 255 on 18 ticks, then the clamp tick shows 255 and the hold begins.
  std::vector<int> expected = Range(0, 255, 15);
  ASSERT_EQ(expected.size(), 18u);
  expected.push_back(255);
  EXPECT_EQ(fade_in, expected);
  EXPECT_TRUE(splash.Timer2->isActive());
  EXPECT_EQ(splash.fade_level, 270);

  splash.Timer2Timer();  // first hold ends; the next tick clamps 270 again
  EXPECT_EQ(Ticks(splash), std::vector<int>{255});
  EXPECT_TRUE(splash.Timer2->isActive());
  EXPECT_EQ(splash.fade_level, 245);

  splash.Timer2Timer();  // second hold ends
  EXPECT_EQ(Ticks(splash), Range(245, 5, -10));
  EXPECT_FALSE(splash.Timer1->isActive());
  EXPECT_FALSE(splash.isVisible());
}

TEST(Splash, ClickWhileFadingInShowsItFullyAtOnce) {
  Tlogo_flash splash;
  splash.FormShow();
  for (int i = 0; i < 5; ++i) splash.Timer1Timer();
  splash.Image1MouseDown();
  EXPECT_EQ(splash.opacity(), 255);
  EXPECT_FALSE(splash.Timer1->isActive());
  EXPECT_TRUE(splash.Timer2->isActive());
  // The release ends the hold: the fade-out starts from 255 at the next tick.
  splash.Image1MouseUp();
  EXPECT_TRUE(splash.fading_out);
  EXPECT_EQ(Ticks(splash), Range(255, 5, -10));
}

TEST(Splash, ClickDuringTheFirstHoldLeadsIntoTheSecond) {
  Tlogo_flash splash;
  splash.FormShow();
  Ticks(splash);
  ASSERT_TRUE(splash.Timer2->isActive());
  // A quick click: press and release before the next fade tick.
  splash.Image1MouseDown();
  splash.Image1MouseUp();
  EXPECT_EQ(Ticks(splash), std::vector<int>{255});  // the 270 clamp starts the second hold
  EXPECT_TRUE(splash.Timer2->isActive());

  // A slow release: the press ends the hold, a tick runs, then the release changes nothing.
  Tlogo_flash slow;
  slow.FormShow();
  Ticks(slow);
  slow.Image1MouseDown();
  slow.Timer1Timer();    // clamps 270 and starts the second hold
  slow.Image1MouseUp();  // ... which the release ends at once
  EXPECT_TRUE(slow.fading_out);
  EXPECT_EQ(Ticks(slow), Range(245, 5, -10));
}

TEST(Splash, ClicksDuringTheFadeOutChangeNothing) {
  Tlogo_flash splash;
  splash.FormShow();
  Ticks(splash);
  splash.Timer2Timer();
  Ticks(splash);
  splash.Timer2Timer();
  for (int i = 0; i < 5; ++i) splash.Timer1Timer();
  const int level = splash.fade_level;
  splash.Image1MouseDown();
  splash.Image1MouseUp();
  EXPECT_EQ(splash.fade_level, level);
  EXPECT_TRUE(splash.Timer1->isActive());
  EXPECT_FALSE(splash.Timer2->isActive());
}

TEST(About, ShowsVersionAndOpensTheProductPage) {
  Tabout_form about("https://example.org/gleamcast");
  EXPECT_EQ(about.size(), QSize(417, 255));
  EXPECT_EQ(about.Label6->text(), "3.1");
  EXPECT_EQ(about.Label4->text(), "Learn more information please visit");
  EXPECT_EQ(about.Label2->pos(), QPoint(24, 196));
  EXPECT_EQ(about.VellButton2->geometry(), QRect(354, 1, 56, 22));
  EXPECT_FALSE(about.mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(about.mask().contains(QPoint(200, 100)));
  QStringList opened;
  platform::SetShellOpenHandler([&](const QString& target) {
    opened << target;
    return true;
  });
  QTest::mouseClick(about.Label2, Qt::LeftButton);
  platform::SetShellOpenHandler({});
  EXPECT_EQ(opened, QStringList{"https://example.org/gleamcast"});
  about.show();
  QTest::mouseClick(about.VellButton2, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(about.isVisible());
}

}  // namespace
}  // namespace gleam::app

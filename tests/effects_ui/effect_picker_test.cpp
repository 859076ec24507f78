/*
 * Tests the effect picker window that slides out from behind the main window, docks beside it and
 * sets the effect that later runs use. The fixture builds the main window, the run form and the
 * picker, then ties them together with DialogLinks. Members are built in declaration order, so
 * links_ receives references to the three forms only after they exist. Each SlideStep signal is
 * recorded together with the left edge of the picker's mask. This lets every test check the exact
 * pixel path of a slide in or out.
 */
#include "converter/effects/ui/effect_picker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <vector>

#include "converter/app/dialog_links.h"
#include "converter/app/main_window.h"
#include "converter/convert/ui/run_form.h"

namespace gleam::effects {
namespace {

// One recorded slide step: the pixels still hidden, the picker's window left, and the left edge of
// its mask's bounding rectangle.
struct Step {
  int hidden, left, mask_left;
  friend bool operator==(const Step&, const Step&) = default;
};

class EffectPickerTest : public ::testing::Test {
 protected:
  // The slot is connected only after the main window is shown and events are settled, so steps_
  // records just the slides the tests start.
  EffectPickerTest() : links_(form_, run_form_, picker_) {
    form_.move(100, 80);
    form_.show();
    Settle();
    QObject::connect(&picker_, &TForm3::SlideStep, [this](int hidden, int left) {
      // The mask is read at signal time, which checks that the visible region follows each step
      // and not only the final state.
      steps_.push_back({hidden, left, picker_.mask().boundingRect().left()});
    });
  }
  ~EffectPickerTest() override {
    picker_.hide();
    form_.hide();
  }

  // Runs pending events several times so that show and move events reach the docking links before
  // anything is checked.
  static void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  int MainRight() const { return form_.x() + form_.width(); }
  // Clears the slide-out steps so that a test then sees only the steps of the following slide-in.
  void OpenPicker() {
    form_.VellButton1->clicked();
    Settle();
    steps_.clear();
  }

  app::TForm1 form_;
  convert::TRUN_FORM run_form_;
  TForm3 picker_;
  app::DialogLinks links_;
  std::vector<Step> steps_;
};

// The slide-out goes hidden = 194, 174, ..., 14 (ten steps) and then 0, eleven in all, with the
// mask's left equal to the hidden width. For example, hidden 194 puts the window at MainRight() -
// 195.
TEST_F(EffectPickerTest, SlidesOutInElevenStepsFromBehindTheRightEdge) {
  EXPECT_FALSE(form_.dock_follow);
  EXPECT_EQ(picker_.size(), QSize(214, 544));
  form_.VellButton1->clicked();
  std::vector<Step> expected;
  for (int hidden = 194; hidden >= 14; hidden -= 20)
    expected.push_back({hidden, MainRight() - hidden - 1, hidden});
  expected.push_back({0, MainRight() - 1, 0});
  EXPECT_EQ(steps_, expected);
  EXPECT_TRUE(picker_.isVisible());
  EXPECT_EQ(picker_.y(), form_.y());
  EXPECT_TRUE(form_.dock_follow);
  EXPECT_FALSE(form_.VellButton1->isEnabled());
}

// The slide-in runs hidden = 0, 20, ..., 200 (eleven steps) at left = MainRight() - hidden, one
// pixel further right than the slide-out positions.
TEST_F(EffectPickerTest, CloseButtonSlidesInInElevenStepsAndChangesNothing) {
  const QString label = form_.Label11->text();
  const QImage picture = form_.effects_Image->pixmap().toImage();
  OpenPicker();
  picker_.VellButton4->clicked();
  std::vector<Step> expected;
  for (int hidden = 0; hidden <= 200; hidden += 20)
    expected.push_back({hidden, MainRight() - hidden, hidden});
  EXPECT_EQ(steps_, expected);
  EXPECT_FALSE(picker_.isVisible());
  EXPECT_TRUE(form_.VellButton1->isEnabled());
  EXPECT_TRUE(form_.dock_follow);  // stays set after the first slide-out
  EXPECT_EQ(form_.Label11->text(), label);
  EXPECT_EQ(form_.effects_Image->pixmap().toImage(), picture);
}

// The picture check reads ImageList1 at the case's tag, so each button's tag must match its row.
// For example, tag 11 puts VellButton13 at y = 36 + 440 = 476.
TEST_F(EffectPickerTest, PickingSetsTheLabelAndPictureForLaterRuns) {
  const app::MainWindowRunSettings run_settings(form_);
  const struct {
    int tag;
    const char* button;
    const char* name;
  } cases[] = {{4, "VellButton6", "Invert"},
               {1, "VellButton2", "Black/White"},
               {11, "VellButton13", "Blue"},
               {0, "VellButton1", "None"}};
  for (const auto& c : cases) {
    OpenPicker();
    auto* button = picker_.findChild<app::TVellButton*>(c.button);
    ASSERT_NE(button, nullptr) << c.button;
    EXPECT_EQ(button->geometry(), QRect(7, 36 + 40 * c.tag, 192, 40));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(form_.Label11->text(), c.name);
    EXPECT_EQ(run_settings.effect_name(), c.name);
    EXPECT_EQ(form_.effects_Image->pixmap().toImage(), form_.ImageList1[c.tag].toImage());
    EXPECT_EQ(steps_.size(), 11u) << "slides in after a pick";
    EXPECT_FALSE(picker_.isVisible());
    EXPECT_TRUE(form_.VellButton1->isEnabled());
  }
}

// Once docked, moving either window moves the other. The picker sits at main left + 805 - 2, for
// example 150 + 803 = 953.
TEST_F(EffectPickerTest, OpenPickerAndMainWindowDragEachOther) {
  OpenPicker();
  form_.move(150, 120);
  Settle();
  EXPECT_EQ(picker_.pos(), QPoint(150 + 805 - 2, 120));
  EXPECT_EQ(form_.pos(), QPoint(150, 120));

  picker_.move(600, 40);
  Settle();
  EXPECT_EQ(form_.pos(), QPoint(600 - 805 + 2, 40));
  EXPECT_EQ(picker_.pos(), QPoint(600, 40));
  EXPECT_TRUE(form_.dock_follow);
}

// The picker needs 212 free pixels (214 wide, overlapping by 2). At main left 903 the main window
// ends at 1708, and 1708 + 212 = 1920 just fits; at 904 it is one pixel short.
TEST(EffectPickerSide, RightUnlessTheScreenHasRoomOnlyOnTheLeft) {
  const QRect screen(0, 0, 1920, 1080);
  const struct {
    int main_left;
    bool left;
  } cases[] = {
      {100, false},               // room on both sides
      {1920 - 805 - 212, false},  // exactly room on the right (the picker overlaps by 2)
      {1920 - 805 - 211, true},   // one pixel short on the right
      {1920 - 805, true},         // the main window at the right edge
      {0 - 1, false},             // at the left edge: room on the right
  };
  for (const auto& c : cases)
    EXPECT_EQ(TForm3::ChooseLeftSide(QRect(c.main_left, 50, 805, 546), 214, screen), c.left) << c.main_left;
  // A narrow screen: the left only where the picker fits there.
  EXPECT_TRUE(TForm3::ChooseLeftSide(QRect(250, 0, 805, 546), 214, QRect(0, 0, 1000, 800)));
  // With main left 150, only 150 pixels are free on the left, fewer than 212, so the right is kept
  // even though it overflows the screen.
  EXPECT_FALSE(TForm3::ChooseLeftSide(QRect(150, 0, 805, 546), 214, QRect(0, 0, 1000, 800)));
}

// The main window at the right edge of the (800 pixels wide) test screen: the picker comes
// out from behind its left edge, mirrored, and stays docked there.
TEST_F(EffectPickerTest, DocksAtTheLeftEdgeWhenTheRightHasNoRoom) {
  // On the left side the hidden part is the picker's right portion, so the mask's left stays 0
  // while the window moves left by 20 each step.
  form_.move(300, 80);
  Settle();
  form_.VellButton1->clicked();
  std::vector<Step> expected;
  for (int hidden = 194; hidden >= 14; hidden -= 20) expected.push_back({hidden, 300 - 214 + hidden + 1, 0});
  expected.push_back({0, 300 - 214 + 1, 0});
  EXPECT_EQ(steps_, expected);
  EXPECT_EQ(picker_.mask().boundingRect(), QRect(0, 0, 214, 544));
  EXPECT_TRUE(form_.dock_on_left);

  form_.move(320, 100);
  Settle();
  // Docked on the left, the picker sits at main left - 214 + 2, here 320 - 212 = 108.
  EXPECT_EQ(picker_.pos(), QPoint(320 - 214 + 2, 100));
  picker_.move(100, 60);
  Settle();
  EXPECT_EQ(form_.pos(), QPoint(100 + 214 - 2, 60));

  steps_.clear();
  picker_.VellButton4->clicked();
  ASSERT_EQ(steps_.size(), 11u);
  // The last slide-in step leaves 200 of the 214 pixels behind the main window's left edge.
  EXPECT_EQ(steps_.back().left, form_.x() - 214 + 200);
  EXPECT_FALSE(picker_.isVisible());
}

// The region spans from the hidden width to the full width: hidden 194 leaves a 20-pixel strip,
// and hidden equal to the width leaves nothing.
TEST(EffectPickerRegion, RoundedRegionCoversTheUnhiddenStrip) {
  EXPECT_EQ(TForm3::RoundedRegion(0, 214, 544).boundingRect(), QRect(0, 0, 214, 544));
  EXPECT_EQ(TForm3::RoundedRegion(194, 214, 544).boundingRect(), QRect(194, 0, 20, 544));
  EXPECT_TRUE(TForm3::RoundedRegion(214, 214, 544).isEmpty());
  // The corners are cut off.
  EXPECT_FALSE(TForm3::RoundedRegion(0, 214, 544).contains(QPoint(0, 0)));
  EXPECT_TRUE(TForm3::RoundedRegion(0, 214, 544).contains(QPoint(107, 272)));
}

}  // namespace
}  // namespace gleam::effects

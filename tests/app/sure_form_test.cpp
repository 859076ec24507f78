/*
 * Drives the modal confirmation dialog through its shared globals: sure_Form is the dialog, and
 * sure_accepted, sure_yes_to_all, sure_cancelled and sure_mode hold its answer after
 * ShowSureDialog returns. Each test queues its checks with a zero-delay timer before showing the
 * dialog, so they run inside the dialog's modal loop while it is on screen. The checks then close
 * it through a button. The tests cover button layout per mode, the answer each button gives, the
 * sprite faces, centring over the owner, and how long messages wrap and grow the dialog.
 */
#include "converter/convert/ui/sure_form.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <functional>

namespace gleam::convert {
namespace {

// Shows the dialog and runs `while_open` inside its modal loop; `while_open` must close it.
void ShowAndDo(QWidget* owner, int mode, const QString& message, std::function<void()> while_open) {
  // The zero delay only fires once ShowSureDialog's loop is running; if while_open never closes
  // the dialog, this call does not return.
  QTimer::singleShot(0, [while_open] { while_open(); });
  ShowSureDialog(owner, mode, message);
}

// Snapshot of the three answer globals, so a whole answer can be compared in one expectation.
struct Flags {
  bool accepted, yes_to_all, cancelled;
  friend bool operator==(const Flags&, const Flags&) = default;
};
Flags Current() {
  return {sure_accepted, sure_yes_to_all, sure_cancelled};
}

TEST(SureForm, EachModeShowsItsButtonsAtTheirPlaces) {
  struct Case {
    int mode;
    // Overwrite mode places its four buttons 75 pixels apart (32, 107, 182, 257). Question mode
    // places OK and cancel 96 apart, and message mode centres OK alone at 142.
    int ok_left, yesall_left, no_left, cancel_left;  // -1 = hidden
  };
  const Case cases[] = {
      {kSureQuestion, 96, -1, -1, 192}, {kSureMessage, 142, -1, -1, -1}, {kSureOverwrite, 32, 107, 182, 257}};
  for (const Case& c : cases) {
    ShowAndDo(nullptr, c.mode, "message", [&] {
      // A hidden button reports -1, so a button that should be hidden fails if it shows at any x.
      auto left = [](app::TVellImage* b) { return b->isVisible() ? b->x() : -1; };
      EXPECT_EQ(left(sure_Form->OK_button), c.ok_left) << "mode " << c.mode;
      EXPECT_EQ(left(sure_Form->YESALL_button), c.yesall_left) << "mode " << c.mode;
      EXPECT_EQ(left(sure_Form->NO_button), c.no_left) << "mode " << c.mode;
      EXPECT_EQ(left(sure_Form->cancel_button), c.cancel_left) << "mode " << c.mode;
      EXPECT_EQ(sure_Form->OK_button->y(), Tsure_Form::kButtonTop);
      // Closes through the title-bar close button, so every case ends the modal loop without
      // choosing an answer.
      sure_Form->VellButton2->clicked();
    });
  }
}

TEST(SureForm, EveryButtonGivesItsAnswerAndCloses) {
  struct Case {
    // Pointer to member, so the same loop body can click each button through sure_Form->*button.
    app::TVellImage* Tsure_Form::*button;
    Flags expected;
  };
  const Case cases[] = {{&Tsure_Form::OK_button, {true, false, false}},
                        {&Tsure_Form::YESALL_button, {true, true, false}},
                        {&Tsure_Form::NO_button, {false, false, false}},
                        {&Tsure_Form::cancel_button, {false, false, true}}};
  for (const Case& c : cases) {
    // Leave stale flags behind: the showing must clear them first.
    sure_accepted = sure_yes_to_all = sure_cancelled = true;
    ShowAndDo(nullptr, kSureOverwrite, "file.gif\ralready exist,overwrite currently file?", [&] {
      EXPECT_EQ(Current(), (Flags{false, false, false}));
      QTest::mouseClick(sure_Form->*c.button, Qt::LeftButton, {}, QPoint(5, 5));
    });
    EXPECT_EQ(Current(), c.expected);
    EXPECT_FALSE(sure_Form->isVisible());
  }
}

TEST(SureForm, CloseButtonReadsAsNo) {
  sure_accepted = sure_cancelled = true;
  // The flags start true, and closing must leave all three false, the same answer the NO button
  // gives.
  ShowAndDo(nullptr, kSureQuestion, "question",
            [] { QTest::mouseClick(sure_Form->VellButton2, Qt::LeftButton, {}, QPoint(3, 3)); });
  EXPECT_EQ(Current(), (Flags{false, false, false}));
}

TEST(SureForm, ButtonFacesComeFromTheSpriteSheetAndRightButtonIsIgnored) {
  const QPixmap sheet = app::ArtPixmap("button_sheet.png");
  // The sheet is 300 wide, four 75-pixel columns: normal, hover and pressed faces are columns 0, 1
  // and 2 of the row at kOkRow, each 29 high.
  ASSERT_EQ(sheet.size(), QSize(300, 261));
  auto cell = [&](int column) {
    return sheet.copy(column * 75, Tsure_Form::kOkRow, 75, 29)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  };
  ShowAndDo(nullptr, kSureMessage, "message", [&] {
    app::TVellImage* ok = sure_Form->OK_button;
    auto face = [&] { return ok->Picture().toImage().convertToFormat(QImage::Format_RGB32); };
    EXPECT_EQ(face(), cell(0));
    emit ok->mouseEntered();
    EXPECT_EQ(face(), cell(1));
    // A right click neither closes the dialog nor changes the hover face.
    QTest::mousePress(ok, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseRelease(ok, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(sure_Form->isVisible());
    EXPECT_EQ(face(), cell(1));
    // A middle press shows the pressed face, and its release is what closes the dialog, since
    // sure_accepted is true afterwards.
    QTest::mousePress(ok, Qt::MiddleButton, {}, QPoint(5, 5));
    EXPECT_EQ(face(), cell(2));
    QTest::mouseRelease(ok, Qt::MiddleButton, {}, QPoint(5, 5));
  });
  EXPECT_TRUE(sure_accepted);
}

TEST(SureForm, CentredOverTheOwnerAndShowsTheMessageLines) {
  QWidget owner;
  owner.setGeometry(100, 50, 805, 546);
  ShowAndDo(&owner, kSureMessage, "       Can not be recognize the SWF format!\rsecond line", [&] {
    // The dialog's centre sits on the owner's centre. For example, 805 / 2 = 402 and 380 / 2 =
    // 190, so x is the owner's frame left plus 212; y is its frame top plus 273 - 109 = 164.
    EXPECT_EQ(sure_Form->x(), 805 / 2 + owner.frameGeometry().left() - 380 / 2);
    EXPECT_EQ(sure_Form->y(), 546 / 2 + owner.frameGeometry().top() - 218 / 2);
    // A '\r' in the message becomes a line break in the label.
    EXPECT_EQ(sure_Form->Label1->text(), "       Can not be recognize the SWF format!\nsecond line");
    EXPECT_EQ(sure_Form->Label1->pos(), QPoint(64, 78));
    QTest::mouseClick(sure_Form->OK_button, Qt::LeftButton, {}, QPoint(5, 5));
  });
  EXPECT_EQ(sure_mode, kSureMessage);
}

// A long message is shown whole: it wraps within the text area (a long path breaks inside
// itself), the dialog grows to its lines with the buttons below them, and it is centred
// at its grown size. A short message keeps the dialog's size.
TEST(SureForm, LongMessagesWrapAndGrowTheDialog) {
  QWidget owner;
  owner.setGeometry(100, 50, 805, 546);
  // 120 repeated letters make the path too wide for one line, so the wrap has to break inside the
  // path itself.
  const QString path = "/proc/sys/" + QString(120, QChar('d')) + "/goto_frame2.gif";
  const QString message =
      "The animated GIF \"" + path + "\" could not be written: Permission denied\rsecond line";
  ShowAndDo(&owner, kSureQuestion, message, [&] {
    auto* label = sure_Form->Label1;
    EXPECT_GT(sure_Form->height(), Tsure_Form::kHeight);
    EXPECT_EQ(sure_Form->width(), Tsure_Form::kWidth);
    EXPECT_EQ(sure_Form->y(), 546 / 2 + owner.frameGeometry().top() - sure_Form->height() / 2);
    EXPECT_LE(label->geometry().right(), Tsure_Form::kWidth - 20);
    // Every character is on some line, in order, and no line is wider than the area.
    const QStringList lines = label->Lines();
    EXPECT_GE(lines.size(), 4);
    QString joined = lines.join(QString());
    // Joining the lines with nothing between them gives back the message minus '\r', so wrapping
    // neither drops nor adds characters.
    EXPECT_EQ(joined, QString(message).remove('\r'));
    for (const QString& line : lines)
      EXPECT_LE(label->fontMetrics().horizontalAdvance(line.trimmed()), label->width()) << line.toStdString();
    // The buttons sit below the text, inside the grown dialog.
    EXPECT_GT(sure_Form->OK_button->y(), label->geometry().bottom());
    // The buttons move down by exactly the height the dialog grew.
    EXPECT_EQ(sure_Form->OK_button->y(), Tsure_Form::kButtonTop + sure_Form->height() - Tsure_Form::kHeight);
    EXPECT_LE(sure_Form->OK_button->geometry().bottom(), sure_Form->height());
    // The background image is resized with the dialog, so it covers the grown area.
    EXPECT_EQ(sure_Form->Image1->size(), sure_Form->size());
    QTest::mouseClick(sure_Form->OK_button, Qt::LeftButton, {}, QPoint(5, 5));
  });
  EXPECT_TRUE(sure_accepted);
  ShowAndDo(&owner, kSureMessage, "       Can not be recognize the SWF format!", [&] {
    // After the long message, a short one brings the dialog back to its base size, with OK back at
    // its base place.
    EXPECT_EQ(sure_Form->size(), QSize(Tsure_Form::kWidth, Tsure_Form::kHeight));
    EXPECT_EQ(sure_Form->OK_button->pos(), QPoint(142, Tsure_Form::kButtonTop));
    QTest::mouseClick(sure_Form->OK_button, Qt::LeftButton, {}, QPoint(5, 5));
  });
}

}  // namespace
}  // namespace gleam::convert

/*
 * Tests the main window TForm1 and the pure geometry helpers it uses. The covered areas are
 * startup layout, loading movies and refused files, the timeline markers and typed frame range,
 * playback, output-size coupling, window dragging, shell links, docking, the Run button and
 * closing. Tests drive the window by calling its handlers directly. They swap the open dialog,
 * save dialog and run dialog for lambdas, so no real dialog blocks. Any message box opened by the
 * window is pressed Ok by the fixture's AutoAnswer, which also keeps the last text shown.
 */
#include "converter/app/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "converter/app/frame_geometry.h"
#include "platform/shell_open.h"
#include "tests/app/main_window_fixture.h"

namespace gleam::app {
namespace {

using testing::AutoAnswer;
using testing::DragMarker;
using testing::Load;
using testing::WriteMovie;

// dir_ is declared first, so it is destroyed last: the movie files outlive the window, and
// answers_ stops polling before the window goes.
class MainWindowTest : public ::testing::Test {
 protected:
  QTemporaryDir dir_;
  TForm1 form_;
  AutoAnswer answers_;
};

TEST(FrameGeometry, TimelineArithmeticRoundsHalfToEven) {
  // 207 / 100 lies just below 2.07: frame 50 lies just below 103.5 and rounds to 103.
  EXPECT_EQ(TimelineOffset(50, 100), 103);
  // TimelineFrame inverts the mapping: 103 x 100 / 207 = 49.76 rounds to 50. The full 207-pixel
  // track maps to the last frame.
  EXPECT_EQ(TimelineFrame(103, 100), 50);
  EXPECT_EQ(TimelineFrame(207, 99), 99);
  EXPECT_EQ(TimelineFrame(0, 99), 0);
}

// The panel ratio is 478 / 318, about 1.50. A 1.375 movie is height-bound at 318 x 1.375 = 437.25,
// so 437 wide, and its left edge is (478 - 437) / 2 = 20.5, placed at 21. A 320 x 240 movie is
// smaller than the panel, keeps its own size and is only centred.
TEST(FrameGeometry, FitsAndCentresInThePreviewPanel) {
  EXPECT_EQ(FitIntoPanel(550, 400, 1.375, 478, 318), (PanelPlacement{21, 0, 437, 318}));
  EXPECT_EQ(FitIntoPanel(320, 240, 320.0 / 240, 478, 318), (PanelPlacement{79, 39, 320, 240}));
  EXPECT_EQ(FitIntoPanel(478, 318, 478.0 / 318, 478, 318), (PanelPlacement{0, 0, 478, 318}));
}

// At most two decimals, trailing zeros dropped and no leading zero before the point, so 0.5 prints
// ".5" and 1.375 prints "1.38".
TEST(FrameGeometry, HashDotHashFormat) {
  EXPECT_EQ(FormatHashDotHash(640.0 / 480), "1.33");
  EXPECT_EQ(FormatHashDotHash(1.0), "1");
  EXPECT_EQ(FormatHashDotHash(0.5), ".5");
  EXPECT_EQ(FormatHashDotHash(1.375), "1.38");
  EXPECT_EQ(FormatHashDotHash(2.5), "2.5");
}

// The window starts with no movie: player controls are disabled, and the capture player is parked
// at x 900, beyond the 478-pixel width of its parent panel.
TEST_F(MainWindowTest, StartsWithoutMovie) {
  EXPECT_EQ(form_.size(), QSize(805, 546));
  EXPECT_EQ(form_.windowTitle(), "GLEAMCAST ANIMATION");
  EXPECT_TRUE(form_.player_ready);
  EXPECT_FALSE(form_.PLAY_BUTTON->isEnabled());
  EXPECT_FALSE(form_.CAP_BUTTON->isEnabled());
  EXPECT_TRUE(form_.app_dir.endsWith('/'));
  EXPECT_EQ(form_.flash_capture->x(), 900);
  EXPECT_EQ(form_.flash_capture->parentWidget(), form_.Panel3);
  EXPECT_EQ(form_.path->placeholderText(), "Click 'Open' button to load your SWF file.");
  EXPECT_EQ(form_.Label11->text(), "None");
  EXPECT_EQ(form_.ComboBox1->currentText(), "Sharpen");
  EXPECT_EQ(form_.IPS1->value(), 999);
  EXPECT_EQ(form_.ImageList1.size(), 12);
  EXPECT_EQ(form_.main_button3->pixmap().size(), QSize(300, 261));
}

TEST_F(MainWindowTest, ControlsSitAtTheirPlaces) {
  const struct {
    QWidget* control;
    QRect geometry;
  } controls[] = {
      {form_.EXIT_BUTTON, {747, 1, 49, 27}},     {form_.MIN_BUTTON, {708, 1, 39, 27}},
      {form_.HELP_BUTTON, {15, 500, 67, 21}},    {form_.ABOUT_BUTTON, {87, 500, 67, 21}},
      {form_.HOME_BUTTON, {159, 500, 67, 21}},   {form_.EMAIL_BUTTON, {231, 500, 67, 21}},
      {form_.Panel3, {29, 92, 478, 318}},        {form_.OPEN_BUTTON, {388, 53, 67, 31}},
      {form_.path, {110, 58, 265, 21}},          {form_.PLAY_BUTTON, {34, 423, 34, 31}},
      {form_.PAUSE_BUTTON, {74, 423, 34, 31}},   {form_.STOP_BUTTON, {114, 423, 34, 31}},
      {form_.PREV_BUTTON, {154, 423, 34, 31}},   {form_.NEXT_BUTTON, {194, 423, 34, 31}},
      {form_.CAP_BUTTON, {234, 423, 34, 31}},    {form_.PaintBox1, {282, 431, 219, 15}},
      {form_.Panel1, {282, 412, 11, 18}},        {form_.Panel2, {489, 412, 11, 18}},
      {form_.work_image, {293, 419, 195, 4}},    {form_.SpeedButton1, {284, 448, 58, 16}},
      {form_.SpeedButton2, {393, 448, 58, 16}},  {form_.SS_EDIT, {349, 448, 41, 17}},
      {form_.ES_EDIT, {457, 448, 41, 17}},       {form_.ComboBox2, {599, 163, 172, 20}},
      {form_.pic_width, {632, 195, 46, 20}},     {form_.pic_height, {724, 195, 46, 20}},
      {form_.CheckBox5, {600, 228, 173, 18}},    {form_.ComboBox1, {665, 253, 105, 20}},
      {form_.RadioButton1, {520, 314, 122, 17}}, {form_.IPS, {539, 334, 40, 20}},
      {form_.RadioButton3, {520, 361, 113, 17}}, {form_.IPS1, {635, 351, 40, 20}},
      {form_.Bevel1, {519, 426, 146, 26}},       {form_.effects_Image, {534, 430, 20, 20}},
      {form_.VellButton1, {688, 426, 66, 25}},   {form_.RUN_BUTTON, {657, 478, 93, 44}},
  };
  // The object name in the failure message identifies which control is misplaced.
  for (const auto& c : controls)
    EXPECT_EQ(c.control->geometry(), c.geometry) << c.control->objectName().toStdString();
  const struct {
    QLabel* label;
    QPoint at;
    const char* text;
  } labels[] = {
      {form_.Label4, {550, 87}, "Size:"},
      {form_.Label3, {537, 111}, "Aspect:"},
      {form_.Label2, {642, 87}, "Total Frames:"},
      {form_.Label10, {652, 111}, "Work Area:"},
      {form_.Label44, {525, 165}, "Output Size:"},
      {form_.Label14, {599, 198}, "Width:"},
      {form_.Label15, {687, 198}, "Height:"},
      {form_.Label18, {522, 256}, "Interpolation Option for resize:"},
      {form_.Label6, {583, 337}, "frames snatch at a picture."},
      {form_.Label1, {677, 354}, "Total frames."},
      {form_.Label5, {538, 379}, "If you can not get correct GIF file from SWF,"},
      {form_.Label12, {538, 392}, "please select this option"},
      {form_.Label11, {575, 433}, "None"},
  };
  for (const auto& l : labels) {
    EXPECT_EQ(l.label->pos(), l.at) << l.text;
    EXPECT_EQ(l.label->text(), l.text);
  }
  // The rounded outline cuts the first row and column and the corners.
  EXPECT_FALSE(form_.mask().contains(QPoint(400, 0)));
  EXPECT_FALSE(form_.mask().contains(QPoint(0, 300)));
  EXPECT_FALSE(form_.mask().contains(QPoint(1, 1)));
  EXPECT_TRUE(form_.mask().contains(QPoint(400, 1)));
  EXPECT_TRUE(form_.mask().contains(QPoint(804, 300)));
}

TEST_F(MainWindowTest, MovieIsFittedIntoThePreviewPanel) {
  struct Case {
    int width, height;
    QRect preview;
    QString size_text, aspect_text;
  };
  // The 300 x 600 movie is height-bound, so its width is 318 x 0.5 = 159, centred at (478 - 159) /
  // 2 = 159.5, placed at 160.
  const Case cases[] = {{550, 400, QRect(21, 0, 437, 318), "550 x 400", "1.38 : 1"},
                        {320, 240, QRect(79, 39, 320, 240), "320 x 240", "1.33 : 1"},
                        {300, 600, QRect(160, 0, 159, 318), "300 x 600", ".5 : 1"}};
  // Each load also resets the output size and the capture player to the movie's own pixel size.
  for (const Case& c : cases) {
    Load(form_, WriteMovie(dir_, "fit.swf", c.width, c.height, 5));
    EXPECT_EQ(form_.flash_preview->geometry(), c.preview) << c.width;
    EXPECT_EQ(form_.size_info->text(), c.size_text);
    EXPECT_EQ(form_.aspect_info->text(), c.aspect_text);
    EXPECT_EQ(form_.pic_width->value(), c.width);
    EXPECT_EQ(form_.pic_height->value(), c.height);
    EXPECT_EQ(form_.flash_capture->size(), QSize(c.width, c.height));
  }
  // No message box appears for a well-formed movie, even when loads are repeated.
  EXPECT_EQ(answers_.answered(), 0);
}

// A header rectangle of zero size makes the window take the preview panel's size as the movie
// size, so the movie fills the panel.
TEST_F(MainWindowTest, EmptyHeaderRectangleTakesThePanelSize) {
  using namespace gleam::test_support;
  SwfWriter writer(100, 100);
  writer.SetRect(0, 0, 0, 0);
  writer.ShowFrame().ShowFrame();
  const QString file = dir_.filePath("empty_rect.swf");
  writer.Save(file.toStdString());
  Load(form_, file);
  EXPECT_EQ(form_.movie_width, 478);
  EXPECT_EQ(form_.movie_height, 318);
  EXPECT_EQ(form_.pic_width->value(), 478);
  EXPECT_EQ(form_.pic_height->value(), 318);
  EXPECT_EQ(form_.flash_preview->geometry(), QRect(0, 0, 478, 318));
}

// The labels count the last frame index, not the number of frames, so a 100-frame movie reads 99.
// The work bar runs from the start marker's right edge at 293 to the end marker's right edge at
// 500, which is 207 pixels.
TEST_F(MainWindowTest, HundredFrameMovieLabels) {
  Load(form_, WriteMovie(dir_, "hundred.swf", 200, 100, 100));
  EXPECT_EQ(form_.path->text(), dir_.filePath("hundred.swf"));
  EXPECT_EQ(form_.last_frame, 99);
  EXPECT_EQ(form_.frame_info->text(), "99 Frames.");
  EXPECT_EQ(form_.work_info->text(), "99 Frames.");
  EXPECT_EQ(form_.ES_EDIT->text(), "99");
  EXPECT_EQ(form_.SS_EDIT->text(), "0");
  EXPECT_EQ(form_.IPS->value(), 1);
  EXPECT_TRUE(form_.RadioButton1->isChecked());
  EXPECT_EQ(form_.total_info->text(), "Total:99 Frames.");
  EXPECT_EQ(form_.picture_count, 99);
  EXPECT_TRUE(form_.PLAY_BUTTON->isEnabled());
  EXPECT_TRUE(form_.CAP_BUTTON->isEnabled());
  EXPECT_EQ(form_.Panel1->x(), 282);
  EXPECT_EQ(form_.Panel2->x(), 489);
  EXPECT_EQ(form_.work_image->geometry(), QRect(293, 419, 207, 4));
  EXPECT_FALSE(form_.PaintBox1->composed().isNull());
}

// With a single frame, every way of moving the position or range is ignored. That includes a strip
// click, a marker drag and a typed start. The timeline strip is not even drawn.
TEST_F(MainWindowTest, SingleFrameMovieMakesTheTimelineInert) {
  Load(form_, WriteMovie(dir_, "single.swf", 100, 100, 1));
  EXPECT_EQ(form_.last_frame, 0);
  EXPECT_TRUE(form_.RadioButton3->isChecked());
  EXPECT_EQ(form_.IPS1->value(), 30);
  EXPECT_TRUE(form_.total_info->isHidden());
  EXPECT_EQ(form_.frame_info->text(), "0 Frames.");
  EXPECT_EQ(form_.work_info->text(), "0 Frames.");
  EXPECT_TRUE(form_.PaintBox1->composed().isNull());
  form_.PaintBox1MouseDown(100);
  DragMarker(form_.Panel1, 50);
  form_.SS_EDIT->setText("5");
  EXPECT_EQ(form_.current_frame, 0);
  EXPECT_EQ(form_.start_frame, 0);
  EXPECT_EQ(form_.Panel1->x(), 282);
}

// The earlier typed start frame and width must not survive into the second movie. The constrain
// label shows the new 200 / 100 ratio.
TEST_F(MainWindowTest, SecondLoadResetsRangeAndOutputSize) {
  Load(form_, WriteMovie(dir_, "first.swf", 320, 240, 20));
  form_.SS_EDIT->setText("5");
  form_.pic_width->setValue(100);
  Load(form_, WriteMovie(dir_, "second.swf", 200, 100, 40));
  EXPECT_EQ(form_.start_frame, 0);
  EXPECT_EQ(form_.end_frame, 39);
  EXPECT_EQ(form_.pic_width->value(), 200);
  EXPECT_EQ(form_.pic_height->value(), 100);
  EXPECT_EQ(form_.CheckBox5->text(), "  Constrain Proportion  2 : 1");
}

// Whatever the reason a file is refused, the window returns to its no-movie state: no
// label, button or size of the earlier movie or of the refused file is left, and Convert
// asks for a movie instead of doing nothing.
TEST_F(MainWindowTest, RefusedFilesLeaveTheNoMovieState) {
  QFile junk(dir_.filePath("junk.swf"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write(QByteArray(64, '\x11'));  // read as a header it gives a nonsense size
  junk.close();
  const struct {
    QString file;
    const char* message;
  } cases[] = {
      {dir_.filePath("missing.swf"), "       Can not be recognize the video format!"},
      {junk.fileName(), "       Can not be recognize the SWF format!"},
  };
  // Each case loads a good movie and checks Constrain first, so there is state for the refusal to
  // clear.
  for (const auto& c : cases) {
    Load(form_, WriteMovie(dir_, "good.swf", 320, 240, 20));
    form_.CheckBox5->setChecked(true);
    Load(form_, c.file);
    // The message text comes from the fixture's AutoAnswer, which closed the box with Ok.
    EXPECT_EQ(answers_.last_message(), c.message);
    EXPECT_EQ(convert::sure_mode, convert::kSureMessage);
    EXPECT_TRUE(form_.path->text().isEmpty());
    EXPECT_TRUE(form_.flash_preview->Movie().isEmpty());
    EXPECT_TRUE(form_.flash_preview->isHidden());
    EXPECT_FALSE(form_.PLAY_BUTTON->isEnabled());
    EXPECT_FALSE(form_.CAP_BUTTON->isEnabled());
    EXPECT_TRUE(form_.OPEN_BUTTON->isEnabled());
    for (QLabel* info :
         {form_.size_info, form_.frame_info, form_.aspect_info, form_.work_info, form_.total_info})
      EXPECT_EQ(info->text(), " ") << info->objectName().toStdString();
    // The output size fields drop to 0 and the ratio suffix is removed from the constrain label.
    EXPECT_EQ(form_.pic_width->value(), 0);
    EXPECT_EQ(form_.pic_height->value(), 0);
    EXPECT_EQ(form_.CheckBox5->text(), "  Constrain Proportion");
    EXPECT_EQ(form_.ES_EDIT->text(), "0");
    EXPECT_EQ(form_.last_frame, 0);
    EXPECT_FALSE(form_.work_image->isVisibleTo(&form_));
  }

  // Convert now asks for a movie (a standard box); the conversion dialog does not open.
  bool dialog_opened = false;
  // The run dialog is replaced by a flag, and a one-shot timer closes the standard box.
  // RUN_BUTTONClick can then return, and the test can confirm that the dialog was never reached.
  form_.open_run_dialog = [&] { dialog_opened = true; };
  QTimer::singleShot(50, [] {
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  form_.RUN_BUTTONClick();
  EXPECT_FALSE(dialog_opened);

  // A good movie after a refused one loads as usual.
  Load(form_, WriteMovie(dir_, "good.swf", 320, 240, 20));
  EXPECT_EQ(form_.size_info->text(), "320 x 240");
  EXPECT_TRUE(form_.PLAY_BUTTON->isEnabled());
  EXPECT_TRUE(form_.player_ready);
}

// A movie that ends before its declared length loads and plays what it has; the footer says
// how much of it there is until a whole movie or no movie takes its place.
TEST_F(MainWindowTest, CutShortMovieIsNamedInTheStatusLine) {
  const QString whole = WriteMovie(dir_, "whole.swf", 320, 240, 20);
  QFile in(whole);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray bytes = in.readAll();
  QFile cut(dir_.filePath("cut.swf"));
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
  // Dropping the last 40 bytes gives a file shorter than the length written in its header.
  cut.write(bytes.left(bytes.size() - 40));
  cut.close();

  Load(form_, cut.fileName());
  EXPECT_TRUE(form_.player_ready);
  const QString notice =
      QString("the movie is cut short: %1 of %2 bytes").arg(bytes.size() - 40).arg(bytes.size());
  EXPECT_TRUE(form_.status_line->isVisibleTo(&form_));
  // The tooltip carries the full notice with both byte counts. The visible text is only checked
  // for its start, since the line may shorten it.
  EXPECT_EQ(form_.status_line->toolTip(), notice);
  EXPECT_TRUE(form_.status_line->text().startsWith("the movie is cut short"))
      << form_.status_line->text().toStdString();

  // A whole movie hides the notice. So does a missing file loaded after a cut one.
  Load(form_, whole);
  EXPECT_FALSE(form_.status_line->isVisibleTo(&form_));
  Load(form_, cut.fileName());
  Load(form_, dir_.filePath("missing.swf"));
  EXPECT_FALSE(form_.status_line->isVisibleTo(&form_));
}

TEST_F(MainWindowTest, CancelledOpenChangesNothing) {
  Load(form_, WriteMovie(dir_, "good.swf", 320, 240, 20));
  // An empty path from the open dialog counts as cancel: the loaded movie, its path and the player
  // stay, and no message appears.
  Load(form_, QString());
  EXPECT_EQ(form_.path->text(), dir_.filePath("good.swf"));
  EXPECT_TRUE(form_.player_ready);
  EXPECT_EQ(answers_.answered(), 0);
}

TEST_F(MainWindowTest, MarkersOfA101FrameMovie) {
  Load(form_, WriteMovie(dir_, "m101.swf", 100, 100, 101));
  form_.SS_EDIT->setText("50");
  // The start marker moves to 282 + TimelineOffset(50, 100) = 385. The work bar starts at the
  // marker's right edge, 396, and spans 489 - 385 = 104 pixels.
  EXPECT_EQ(form_.start_frame, 50);
  EXPECT_EQ(form_.Panel1->x(), 385);
  EXPECT_EQ(form_.work_image->geometry(), QRect(396, 419, 489 - 385, 4));
  // Releasing a marker without travel keeps its frame and clears both the dragging and edit_guard
  // flags.
  DragMarker(form_.Panel1, 0);  // released where it stands
  EXPECT_EQ(form_.start_frame, 50);
  EXPECT_EQ(form_.SS_EDIT->text(), "50");
  EXPECT_FALSE(form_.dragging);
  EXPECT_FALSE(form_.edit_guard);
}

TEST_F(MainWindowTest, MarkerReleaseLimits) {
  Load(form_, WriteMovie(dir_, "m100.swf", 100, 100, 100));
  // Each marker is held one pixel clear of the other: the start marker stops at 488 below the end
  // marker's 489, and the end marker stops at 489 just above it.
  DragMarker(form_.Panel1, 400);  // stops one pixel before the end marker
  EXPECT_EQ(form_.Panel1->x(), 488);
  DragMarker(form_.Panel2, -400);  // stops one pixel after the start marker
  EXPECT_EQ(form_.Panel2->x(), 489);

  // Start marker released at the far right: frame_limit - 1.
  Load(form_, WriteMovie(dir_, "m100.swf", 100, 100, 100));
  // The end marker is moved aside by hand so the start marker can reach the far right at 489. The
  // pixel offset of 207 would be the last frame, but the start is held to 98.
  form_.Panel2->move(500, form_.Panel2->y());
  DragMarker(form_.Panel1, 207);
  EXPECT_EQ(form_.Panel1->x(), 489);
  EXPECT_EQ(form_.start_frame, 98);
  EXPECT_EQ(form_.SS_EDIT->text(), "98");
  // End marker released at the far left: frame 1.
  form_.Panel1->move(281, form_.Panel1->y());
  // The end marker stops at 282, one pixel right of the start marker at 281; offset 0 would be
  // frame 0, but the end frame is held at 1.
  DragMarker(form_.Panel2, -300);
  EXPECT_EQ(form_.Panel2->x(), 282);
  EXPECT_EQ(form_.end_frame, 1);
  EXPECT_EQ(form_.ES_EDIT->text(), "1");
  EXPECT_EQ(form_.work_info->text(), QString::number(1 - 98) + " Frames.");
}

TEST_F(MainWindowTest, ManualModeAfterARunPinsTheMarkers) {
  Load(form_, WriteMovie(dir_, "m100.swf", 100, 100, 100));
  // With frame_limit at 0, these drags leave the start at frame 0 and put the end at frame 1,
  // whatever the travel.
  form_.frame_limit = 0;
  DragMarker(form_.Panel1, 100);
  EXPECT_EQ(form_.start_frame, 0);
  DragMarker(form_.Panel2, -50);
  EXPECT_EQ(form_.end_frame, 1);
}

TEST_F(MainWindowTest, TypedFramesAreCorrected) {
  Load(form_, WriteMovie(dir_, "m100.swf", 100, 100, 100));
  // A typed start is capped one below the last frame (98), and a typed end is capped at the last
  // frame (99).
  form_.SS_EDIT->setText("500");
  EXPECT_EQ(form_.SS_EDIT->text(), "98");
  EXPECT_EQ(form_.start_frame, 98);
  form_.ES_EDIT->setText("500");
  EXPECT_EQ(form_.ES_EDIT->text(), "99");
  EXPECT_EQ(form_.end_frame, 99);
  form_.SS_EDIT->setText("40");
  // An end typed below the start is raised to start + 1, here 41, leaving a one-frame range.
  form_.ES_EDIT->setText("12");
  EXPECT_EQ(form_.ES_EDIT->text(), "41");
  EXPECT_EQ(form_.end_frame, 41);
  EXPECT_EQ(form_.work_info->text(), "1 Frames.");
}

TEST_F(MainWindowTest, EndFrameTypedWhileTheStartIsOnTheLastFrameSettles) {
  Load(form_, WriteMovie(dir_, "m10.swf", 100, 100, 10));
  // When the start sits on the last frame, start + 1 would go past the movie. The typed end is
  // held at the last frame instead, and the range ends empty.
  form_.flash_preview->GotoFrame(9);
  form_.SpeedButton1Click();
  ASSERT_EQ(form_.start_frame, 9);
  form_.ES_EDIT->setText("3");
  EXPECT_EQ(form_.ES_EDIT->text(), "9");
  EXPECT_EQ(form_.end_frame, 9);
}

TEST_F(MainWindowTest, StartAndEndButtonsTakeTheCurrentFrame) {
  Load(form_, WriteMovie(dir_, "m101.swf", 100, 100, 101));
  form_.flash_preview->GotoFrame(20);
  // SpeedButton1 takes the preview's current frame as the start and moves the start marker to it.
  // SpeedButton2 writes the end frame to ES_EDIT as well.
  form_.SpeedButton1Click();
  EXPECT_EQ(form_.start_frame, 20);
  EXPECT_EQ(form_.Panel1->x(), 282 + TimelineOffset(20, 100));
  EXPECT_EQ(form_.SS_EDIT->text(), "0");  // not written
  form_.flash_preview->GotoFrame(60);
  form_.SpeedButton2Click();
  EXPECT_EQ(form_.end_frame, 60);
  EXPECT_EQ(form_.ES_EDIT->text(), "60");
  EXPECT_EQ(form_.work_info->text(), "40 Frames.");
}

TEST_F(MainWindowTest, PlaybackStopsAtTheEndMarkerAndRestartsFromTheStart) {
  Load(form_, WriteMovie(dir_, "m30.swf", 100, 100, 30));
  form_.ES_EDIT->setText("10");
  form_.SS_EDIT->setText("4");
  form_.flash_preview->GotoFrame(12);
  // Play from frame 12, outside the 4 to 10 range, first jumps back to the start frame.
  form_.PLAY_BUTTONClick();
  EXPECT_TRUE(form_.flash_preview->IsPlaying());
  EXPECT_TRUE(form_.Timer1->isActive());
  EXPECT_EQ(form_.flash_preview->CurrentFrame(), 4);
  form_.flash_preview->GotoFrame(10);
  // The timer tick notices the end marker, stops both the player and the refresh timer, and shows
  // the frame it stopped on in SS_EDIT.
  form_.Timer1Timer();
  EXPECT_FALSE(form_.Timer1->isActive());
  EXPECT_FALSE(form_.flash_preview->IsPlaying());
  EXPECT_EQ(form_.SS_EDIT->text(), "10");
  // Stop returns the position and SS_EDIT to the start frame.
  form_.STOP_BUTTONClick();
  EXPECT_EQ(form_.current_frame, 4);
  EXPECT_EQ(form_.SS_EDIT->text(), "4");
}

TEST_F(MainWindowTest, SpaceKeyPausesAndPlaysAndIsSwallowed) {
  Load(form_, WriteMovie(dir_, "m30.swf", 100, 100, 30));
  form_.PAUSE_BUTTONClick();  // a loaded movie starts playing, as the Flash control does
  form_.flash_preview->GotoFrame(0);
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  // The Space key is taken by the window before the focused edit sees it, so IPS keeps its value.
  // Each press toggles play and pause.
  QCoreApplication::sendEvent(form_.IPS, &space);
  EXPECT_TRUE(form_.flash_preview->IsPlaying());
  EXPECT_EQ(form_.IPS->value(), 1);  // the key never reached the edit
  QKeyEvent again(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QCoreApplication::sendEvent(form_.IPS, &again);
  EXPECT_FALSE(form_.flash_preview->IsPlaying());
  EXPECT_TRUE(form_.Timer1->isActive());  // Space pauses without stopping the refresh
}

TEST_F(MainWindowTest, TimelineClickSeeksWithoutChangingTheRange) {
  Load(form_, WriteMovie(dir_, "m101.swf", 100, 100, 101));
  // The strip has a 6-pixel margin, so x = 6 + 103 is offset 103 on the track, which is frame 50
  // by TimelineFrame(103, 100). Only the position moves, not the start frame.
  form_.PaintBox1MouseDown(6 + 103);
  EXPECT_EQ(form_.current_frame, 50);
  EXPECT_EQ(form_.flash_preview->CurrentFrame(), 50);
  EXPECT_EQ(form_.SS_EDIT->text(), "50");
  EXPECT_EQ(form_.start_frame, 0);
  // The played part covers columns 6 .. 6 + 103 of the strip.
  const QImage strip = form_.PaintBox1->composed().toImage();
  // Columns up to the clicked one are copied from Image2, and the rest come from the background
  // Image1.
  const QRgb played = form_.Image2.toImage().pixel(0, 8);
  EXPECT_EQ(strip.pixel(6, 8), played);
  EXPECT_EQ(strip.pixel(6 + 103, 8), played);
  EXPECT_EQ(strip.pixel(6 + 104, 8), form_.Image1.toImage().pixel(6 + 104, 8));
  // A click at x 3 lies inside the left margin and leaves the position at frame 50.
  form_.PaintBox1MouseDown(3);
  EXPECT_EQ(form_.current_frame, 50);
}

TEST_F(MainWindowTest, PictureCountRule) {
  Load(form_, WriteMovie(dir_, "m30.swf", 100, 100, 30));
  form_.ES_EDIT->setText("10");
  // Range 0 to 10 taken every 4 frames gives 10 / 4 = 2 pictures.
  form_.IPS->setValue(4);
  EXPECT_EQ(form_.total_info->text(), "Total:2 Frames.");
  form_.IPS->setValue(20);
  EXPECT_EQ(form_.total_info->text(), "Total:20 Frames.");
  EXPECT_EQ(form_.picture_count, 0);
  // The two radio buttons enable only their own step field. The total label stays visible in
  // either mode.
  form_.RadioButton3->setChecked(true);
  EXPECT_FALSE(form_.IPS->isEnabled());
  EXPECT_TRUE(form_.IPS1->isEnabled());
  EXPECT_TRUE(form_.total_info->isVisibleTo(&form_));
  form_.RadioButton1->setChecked(true);
  EXPECT_TRUE(form_.IPS->isEnabled());
  EXPECT_FALSE(form_.IPS1->isEnabled());
}

TEST_F(MainWindowTest, TypingASizeGivesThatSizeAndItsProportionalPartner) {
  Load(form_, WriteMovie(dir_, "p.swf", 550, 400, 2));
  ASSERT_DOUBLE_EQ(form_.size_ratio, 1.375);
  EXPECT_EQ(form_.CheckBox5->text(), "  Constrain Proportion  1.38 : 1");
  const struct {
    QSpinBox* typed_into;
    const char* text;
    int width, height;
  } cases[] = {
      {form_.pic_width, "275", 275, 200},  // each keystroke couples; "2" must not come back as 1
      {form_.pic_width, "100", 100, 73},
      {form_.pic_height, "120", 165, 120},
      {form_.pic_height, "9999", 10000, 9999},  // the partner is limited to 10000
  };
  for (const auto& c : cases) {
    QLineEdit* edit = c.typed_into->findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClicks(edit, c.text);
    EXPECT_EQ(form_.pic_width->value(), c.width) << c.text;
    EXPECT_EQ(form_.pic_height->value(), c.height) << c.text;
  }

  // A ratio of 2.5 turns width 1 into height 0.4, shown as 0. The zero height does not feed back
  // to change the width.
  form_.size_ratio = 2.5;
  form_.pic_width->setValue(1);
  EXPECT_EQ(form_.pic_height->value(), 0);
  EXPECT_EQ(form_.pic_width->value(), 1);
}

TEST_F(MainWindowTest, ConstrainAndOriginalSize) {
  Load(form_, WriteMovie(dir_, "p.swf", 550, 400, 2));
  form_.CheckBox5->setChecked(false);
  // Unchecking drops the ratio from the label. Checking again takes the ratio from the current
  // sizes: 300 / 100 = 3.
  form_.CheckBox5Click();
  EXPECT_EQ(form_.CheckBox5->text(), "  Constrain Proportion");
  form_.pic_width->setValue(300);
  form_.pic_height->setValue(100);
  form_.CheckBox5->setChecked(true);
  form_.CheckBox5Click();
  EXPECT_DOUBLE_EQ(form_.size_ratio, 3.0);
  EXPECT_EQ(form_.CheckBox5->text(), "  Constrain Proportion  3 : 1");

  QKeyEvent key(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5");
  // A key typed into the width field switches the size preset list away from its first entry.
  QCoreApplication::sendEvent(form_.pic_width, &key);
  EXPECT_EQ(form_.ComboBox2->currentIndex(), 1);
  form_.ComboBox2->setCurrentIndex(0);
  // Choosing the first entry restores the movie's own 550 x 400, its 1.375 ratio and keep_ratio.
  form_.ComboBox2Change();
  EXPECT_EQ(form_.pic_width->value(), 550);
  EXPECT_EQ(form_.pic_height->value(), 400);
  EXPECT_DOUBLE_EQ(form_.size_ratio, 1.375);
  EXPECT_TRUE(form_.keep_ratio);
}

TEST_F(MainWindowTest, ShownCentredAndDraggedByAnyButtonOnTheBackground) {
  form_.show();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // The window is centred by halving the screen and window sizes with integer division.
  EXPECT_EQ(form_.pos(), QPoint(screen.width() / 2 - 805 / 2, screen.height() / 2 - 546 / 2));
  int drags = 0;
  QObject::connect(form_.MAIN_IMAGE, &TBackgroundImage::dragStarted, [&] { ++drags; });
  auto move_held = [&](Qt::MouseButtons held, QPoint to) {
    QMouseEvent move(QEvent::MouseMove, to, form_.MAIN_IMAGE->mapToGlobal(to), Qt::NoButton, held,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(form_.MAIN_IMAGE, &move);
  };
  // A tap (press and release without travel) starts no move.
  QTest::mouseClick(form_.MAIN_IMAGE, Qt::LeftButton, {}, QPoint(600, 30));
  move_held(Qt::NoButton, QPoint(620, 30));
  EXPECT_EQ(drags, 0);
  // Either button held while the pointer travels does; a one-pixel tremor does not.
  for (const Qt::MouseButton button : {Qt::RightButton, Qt::LeftButton}) {
    QTest::mousePress(form_.MAIN_IMAGE, button, {}, QPoint(600, 30));
    move_held(button, QPoint(601, 30));
    // This checks the count after a one-pixel move: 0 before the right-button drag completes, and
    // still 1 from that drag when the left-button pass begins.
    EXPECT_EQ(drags, button == Qt::RightButton ? 0 : 1);
    move_held(button, QPoint(590, 34));
    QTest::mouseRelease(form_.MAIN_IMAGE, button, {}, QPoint(590, 34));
  }
  EXPECT_EQ(drags, 2);
}

TEST_F(MainWindowTest, InterpolationChoiceSetsTheViewFilter) {
  const imaging::ResampleFilter filters[] = {imaging::ResampleFilter::rfBSpline,
                                             imaging::ResampleFilter::rfLanczos3,
                                             imaging::ResampleFilter::rfNone};
  for (int index = 0; index < 3; ++index) {
    form_.ComboBox1->setCurrentIndex(index);
    form_.ComboBox1Change();
    // Index order maps 0 to BSpline, 1 to Lanczos3 and 2 to no filter.
    EXPECT_EQ(form_.save_image->zoom_filter, filters[index]);
  }
}

TEST_F(MainWindowTest, HelpHomeAndMailGoThroughTheShellAndReportFailures) {
  QStringList opened;
  bool opens = true;
  // The shell handler records each target and returns the current success flag, so the first pass
  // opens everything and the second fails.
  platform::SetShellOpenHandler([&](const QString& target) {
    opened << target;
    return opens;
  });
  QStringList reports;
  QTimer closer;
  // The closer timer collects and closes each failure box while the click handler waits for it.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      reports << box->text();
      box->close();
    }
  });
  closer.start(5);
  for (const bool works : {true, false}) {
    opens = works;
    form_.HELP_BUTTONClick();
    form_.HOME_BUTTONClick();
    form_.EMAIL_BUTTONClick();
  }
  // The default handler is restored before the assertions, so a failing assertion cannot leave the
  // stub installed.
  platform::SetShellOpenHandler({});
  ASSERT_EQ(opened.size(), 6);
  EXPECT_EQ(opened[0], form_.app_dir + "Gleamcast HELP.html");
  EXPECT_EQ(opened[1], form_.links.home_page);
  EXPECT_EQ(opened[2], "MAILTO:" + form_.links.support_mail);
  // One report for each failed open, naming what could not be opened.
  ASSERT_EQ(reports.size(), 3);
  // Failure reports arrive in the order help, home, mail, which is also the order of the first
  // three targets.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(reports[i].contains(opened[i])) << reports[i].toStdString();
}

TEST_F(MainWindowTest, DockedWindowFollowsTheMainWindow) {
  QWidget picker;
  // The picker is a local widget, and Form3 is cleared before the test ends. The window therefore
  // never holds a pointer to it after it is destroyed.
  form_.Form3 = &picker;
  form_.show();
  form_.move(100, 80);
  EXPECT_EQ(picker.pos(), QPoint(0, 0));  // not docked yet
  form_.dock_follow = true;
  form_.move(200, 120);
  // Once docking is on, each move puts the picker at the window's right edge less 2 pixels, on the
  // same top line.
  EXPECT_EQ(picker.pos(), QPoint(200 + 805 - 2, 120));
  EXPECT_TRUE(form_.dock_follow);
  form_.Form3 = nullptr;
}

TEST_F(MainWindowTest, RunButtonPreparesTheCapturePlayerThenOpensTheDialog) {
  Load(form_, WriteMovie(dir_, "m30.swf", 320, 240, 30));
  form_.SS_EDIT->setText("7");
  form_.pic_width->setValue(160);
  int opened = 0;
  // Before the dialog opens, the capture player must already be paused on the start frame at the
  // output size: 160 wide gives 160 / (320 / 240) = 120 high. The preview must also be paused.
  form_.open_run_dialog = [&] {
    ++opened;
    EXPECT_EQ(form_.flash_capture->CurrentFrame(), 7);
    EXPECT_FALSE(form_.flash_capture->IsPlaying());
    EXPECT_EQ(form_.flash_capture->size(), QSize(160, 120));
    EXPECT_FALSE(form_.flash_preview->IsPlaying());
  };
  form_.RUN_BUTTONClick();
  EXPECT_EQ(opened, 1);
}

TEST_F(MainWindowTest, ClosingFreesThePlayersAndTheHook) {
  EXPECT_TRUE(form_.mouse_hook_installed());
  form_.close();
  EXPECT_FALSE(form_.mouse_hook_installed());
  EXPECT_EQ(form_.flash_preview, nullptr);
  EXPECT_EQ(form_.flash_capture, nullptr);
  EXPECT_FALSE(form_.player_ready);
  // With both players released, these calls only check that the handlers return without doing
  // anything.
  form_.PLAY_BUTTONClick();  // no player: nothing happens
  form_.CAP_BUTTONClick();
}

}  // namespace
}  // namespace gleam::app

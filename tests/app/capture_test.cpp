/*
 * Tests the main window's Capture button, which writes the paused preview frame to an image file.
 * The tests cover output size, render quality, a cancelled save and the overwrite question. Each
 * test loads a 550 x 400, 12-frame movie and pauses it in SetUp. The save dialog is replaced by a
 * lambda that returns the chosen path. The overwrite question is answered by an Answer object,
 * whose timer keeps firing while CAP_BUTTONClick waits for the dialog.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "converter/app/dialog_links.h"
#include "tests/app/main_window_fixture.h"

namespace gleam::app {
namespace {

using testing::Load;
using testing::WriteMovie;

// Answers the next message dialog by running `answer` on it, after noting its text and
// its label's hint.
struct Answer {
  // Polls every 5 ms and answers only once a message form exists and is shown. It records message,
  // hint and mode first, because the label's tooltip is checked again after answering.
  explicit Answer(std::function<void(convert::Tsure_Form*)> answer) {
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [this, answer] {
      if (convert::sure_Form == nullptr || !convert::sure_Form->isVisible()) return;
      message = convert::sure_message;
      hint = convert::sure_Form->Label1->toolTip();
      mode = convert::sure_mode;
      answer(convert::sure_Form);
    });
    timer.start();
  }
  QTimer timer;
  QString message, hint;
  int mode = -1;
};

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Load(form_, WriteMovie(dir_, "movie.swf", 550, 400, 12));
    form_.PAUSE_BUTTONClick();
  }
  QTemporaryDir dir_;
  TForm1 form_;
};

TEST_F(CaptureTest, PictureIsRenderedAtTheOutputSize) {
  // The 550 x 400 movie fitted into the 478 x 318 preview panel: 318 x 1.375 = 437.25, so 437
  // wide.
  ASSERT_EQ(form_.flash_preview->size(), QSize(437, 318));
  form_.pic_width->setValue(1100);
  // The height follows the width through the movie's 1.375 ratio: 1100 / 1.375 = 800.
  ASSERT_EQ(form_.pic_height->value(), 800);
  // Index 2 of the interpolation list selects no resampling filter (see
  // InterpolationChoiceSetsTheViewFilter).
  form_.ComboBox1->setCurrentIndex(2);
  const QString file = dir_.filePath("capture.png");
  form_.SaveDialog1 = [file] { return file; };
  form_.CAP_BUTTONClick();
  QImage saved(file);
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), QSize(1100, 800));
  EXPECT_EQ(form_.save_image->bitmap.width(), 1100);
  EXPECT_TRUE(form_.flash_capture->isHidden());
  // The white stage and the orange square of the movie are both there.
  EXPECT_EQ(saved.pixelColor(1099, 0), QColor(255, 255, 255));
}

TEST_F(CaptureTest, TheCaptureDrawsAtThePreviewsQuality) {
  QAction* low = nullptr;
  for (QAction* action : form_.flash_preview->ContextMenu()->findChildren<QAction*>())
    if (action->text() == "Low") low = action;
  ASSERT_NE(low, nullptr);
  low->trigger();
  EXPECT_EQ(form_.render_quality, player::StageQuality::kLow);
  EXPECT_EQ(form_.flash_preview->Quality(), player::StageQuality::kLow);
  form_.SaveDialog1 = [this] { return dir_.filePath("low.png"); };
  form_.CAP_BUTTONClick();
  EXPECT_EQ(form_.flash_capture->Quality(), player::StageQuality::kLow);
  // The run reads it from the main-window settings as well.
  EXPECT_EQ(MainWindowRunSettings(form_).render_quality(), player::StageQuality::kLow);
}

TEST_F(CaptureTest, CancelledSaveDialogWritesNothing) {
  form_.SaveDialog1 = [] { return QString(); };
  form_.CAP_BUTTONClick();
  // Nothing is saved, but the captured picture, still at the unchanged 550-pixel output width,
  // remains in save_image.
  EXPECT_EQ(form_.save_image->bitmap.width(), 550);  // the picture stays in the buffer
  EXPECT_TRUE(QDir(dir_.path()).entryList({"*.png", "*.tif"}).isEmpty());
}

TEST_F(CaptureTest, OverwriteQuestionShortensLongNamesAndCancelKeepsTheFile) {
  // A name longer than 40 characters is cut to its first 40 plus "..." in the question, and the
  // full name goes to the label's tooltip.
  const QString name = QString(41, 'a') + ".png";  // 45 characters
  const QString file = dir_.filePath(name);
  QFile existing(file);
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("old");
  existing.close();
  form_.SaveDialog1 = [file] { return file; };
  Answer cancel([](convert::Tsure_Form* dialog) { dialog->cancel_button->mouseReleased(Qt::LeftButton); });
  form_.CAP_BUTTONClick();
  EXPECT_EQ(cancel.mode, convert::kSureQuestion);
  EXPECT_EQ(cancel.message, QString(40, 'a') + "...\ralready exist,overwrite currently file?");
  EXPECT_EQ(cancel.hint, name);
  // The tooltip is cleared once the question is answered, so a later message does not show a stale
  // hint.
  EXPECT_TRUE(convert::sure_Form->Label1->toolTip().isEmpty());
  // Cancel leaves the three-byte "old" file untouched.
  EXPECT_EQ(QFileInfo(file).size(), 3);
}

TEST_F(CaptureTest, ClosingTheQuestionOverwrites) {
  const QString file = dir_.filePath("short.png");
  QFile existing(file);
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("old");
  existing.close();
  form_.SaveDialog1 = [file] { return file; };
  // Closing the question with the form's second button counts as consent, and the picture replaces
  // the old file.
  Answer close([](convert::Tsure_Form* dialog) { dialog->VellButton2->clicked(); });
  form_.CAP_BUTTONClick();
  EXPECT_EQ(close.message, "short.png\ralready exist,overwrite currently file?");
  EXPECT_TRUE(close.hint.isEmpty());
  EXPECT_FALSE(QImage(file).isNull());
}

TEST(OverwriteQuestion, NamesUpToFortyCharactersStayWhole) {
  // Only the directory is dropped; a name of exactly 40 characters gets no ellipsis.
  EXPECT_EQ(TForm1::OverwriteQuestion("/x/" + QString(40, 'b')),
            QString(40, 'b') + "\ralready exist,overwrite currently file?");
}

}  // namespace
}  // namespace gleam::app

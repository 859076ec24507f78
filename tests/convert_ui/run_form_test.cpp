/*
 * Drives the conversion dialog TRUN_FORM on its own and checks its controls, its settings file and
 * the outcome of short runs. The fixture points the form at a temporary application folder, fixed
 * main settings and a player that paints one flat colour per frame. It also replaces the folder
 * browser, the colour dialog and shell open with callbacks that record their arguments and return
 * preset answers. Each test opens the form with Open, changes controls and closes it with
 * VellButton2Click; the destructor closes any form left open. ScriptedAnswers records every
 * message box, and the tests read its messages and hints back.
 */
#include "converter/convert/ui/run_form.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <functional>

#include "platform/shell_open.h"
#include "tests/convert_ui/run_form_fixture.h"

namespace gleam::convert {
namespace {

using testing::FixedMainSettings;
using testing::ReadAll;
using testing::ScriptedAnswers;
using testing::WriteAll;

// A player of `total` frames whose pictures are one flat colour per frame.
struct FlatPlayer : CapturePlayer {
  // Eleven frames by default; GotoFrame moves current, which PaintTo and CurrentFrame read back.
  std::int32_t total = 11, current = 0;
  // Called with the frame number before each picture is painted, so a test can act in the middle
  // of a run, as the close-during-run test does at frame 3.
  std::function<void(std::int32_t frame)> on_paint;
  void Play() override {}
  void GotoFrame(std::int32_t frame) override { current = frame; }
  std::int32_t CurrentFrame() override { return current; }
  std::int32_t TotalFrames() override { return total; }
  void SetQuality(player::StageQuality) override {}
  // Fills the whole canvas with red set to frame times 20, so each frame's picture differs: frame
  // 3 paints (60, 90, 200). The cast wraps past frame 12, which the eleven-frame default never
  // reaches.
  void PaintTo(imaging::Bitmap& canvas) override {
    if (on_paint) on_paint(current);
    for (int y = 0; y < canvas.height(); ++y) {
      for (int x = 0; x < canvas.width(); ++x) canvas.set_pixel(x, y, {std::uint8_t(current * 20), 90, 200});
    }
  }
};

class RunFormTest : public ::testing::Test {
 protected:
  RunFormTest() {
    // Ends with a slash; SetupIniPath resolves to Setup.ini directly inside this temporary folder,
    // which the unwritable-settings test relies on by putting a folder there.
    form_.app_dir = dir_.path() + "/";
    form_.main_settings = &main_;
    form_.flash_capture = &player_;
    // Records each starting folder and returns browser_answer_; an empty optional acts as a
    // cancelled browser and leaves Edit1 unchanged.
    form_.FolderBrowseDlg1 = [this](const QString& start) {
      browser_starts_.append(start);
      return browser_answer_;
    };
    // Records the colour the dialog starts from; an empty colour_answer_ is a cancelled dialog,
    // and the swatch keeps its colour.
    form_.ColorDialog1 = [this](const QColor& current) {
      colour_dialog_starts_.append(current);
      return colour_answer_;
    };
    // Output names come from this movie name, so the GIF test expects clip.gif in the output
    // folder.
    main_.movie_path = (dir_.path() + "/clip.swf").toStdString();
    // Targets are recorded and reported as opened, so finishing a run never starts another
    // program.
    platform::SetShellOpenHandler([this](const QString& target) {
      opened_.append(target);
      return true;
    });
  }
  // Closing through the button also frees the capture bitmap. The handler is cleared so no later
  // test appends to this fixture's list after it is gone.
  ~RunFormTest() override {
    if (form_.isVisible()) form_.VellButton2Click();
    platform::SetShellOpenHandler({});
  }

  QString Ini() const { return form_.SetupIniPath(); }
  // processEvents lets the work queued by showing finish before a test looks at the controls.
  void Open() {
    form_.show();
    QCoreApplication::processEvents();
  }
  // setCurrentIndex alone does not emit activated, which Qt sends only for user choices. The
  // signal is therefore emitted by hand to reach the form's handler that swaps the setup panes.
  void ChooseFormat(int index) {
    form_.ComboBox1->setCurrentIndex(index);
    emit form_.ComboBox1->activated(index);
  }

  QTemporaryDir dir_;
  FixedMainSettings main_;
  FlatPlayer player_;
  // Declared after main_ and player_, whose addresses the constructor hands it, so the form is
  // destroyed before the objects it points at.
  TRUN_FORM form_;
  // Collects every message the form shows; with nothing scripted, the tests treat each question as
  // answered Ok.
  ScriptedAnswers answers_;
  std::optional<QString> browser_answer_;
  QStringList browser_starts_;
  std::optional<QColor> colour_answer_;
  QList<QColor> colour_dialog_starts_;
  QStringList opened_;
};

// Pins the first state of a fresh showing with no settings file: sizes, captions, the 13 formats
// and each pane's default choice.
TEST_F(RunFormTest, OpensWithItsControlsInTheirFirstState) {
  Open();
  EXPECT_EQ(form_.size(), QSize(476, 346));
  EXPECT_TRUE(form_.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(form_.RadioButton1->text(), "Original Image Folder");
  EXPECT_EQ(form_.RadioButton2->text(), "To Folder ");
  EXPECT_EQ(form_.ComboBox1->count(), 13);
  EXPECT_EQ(form_.ComboBox1->itemText(7), "Portable Network Graphics (*.png)");
  EXPECT_EQ(form_.ComboBox1->itemText(8), "Windows Icon (*.ico)");  // the stored indices keep their formats
  EXPECT_EQ(form_.ComboBox1->itemText(9), "MP4 Video with Sound (*.mp4)");
  EXPECT_EQ(form_.ComboBox1->itemText(12), "Animated WebP (*.webp)");
  // Only eight of the 13 formats show before the list scrolls.
  EXPECT_EQ(form_.ComboBox1->maxVisibleItems(), 8);
  EXPECT_EQ(form_.ani_delay->text(), "0.1");
  EXPECT_EQ(form_.ani_delay1->currentText(), "0.1 Sec.");
  EXPECT_TRUE(form_.RadioButton5->isChecked());
  EXPECT_TRUE(form_.Cycle_check->isChecked());
  EXPECT_EQ(form_.jpeg_quality->value(), 80);
  EXPECT_EQ(form_.Label8->text(), "Quality : 80");
  EXPECT_TRUE(form_.bmp_24->isChecked());
  EXPECT_TRUE(form_.tga_24->isChecked());
  EXPECT_FALSE(form_.tga_comession->isChecked());
  EXPECT_TRUE(form_.TIF_24->isChecked());
  EXPECT_EQ(form_.TIF_COMBOBOX1->currentText(), "UNCOMPRESSED");
  EXPECT_TRUE(form_.ico_size_32->isChecked());
  EXPECT_TRUE(form_.ico_256->isChecked());
  EXPECT_FALSE(form_.ico_tc->isChecked());
  EXPECT_EQ(form_.ico_c->size(), QSize(57, 17));
  EXPECT_EQ(form_.ico_c->BrushColor(), QColor(Qt::white));
  EXPECT_EQ(form_.Gauge1->size(), QSize(321, 15));
  EXPECT_EQ(form_.Gauge1->value(), 0);
  EXPECT_EQ(form_.Label4->text(), "Current Progress :");
  EXPECT_EQ(form_.VellButton1->size(), QSize(84, 84));
  EXPECT_EQ(form_.VellButton2->size(), QSize(56, 22));
  EXPECT_EQ(form_.openfolderbutton->size(), QSize(20, 20));
  EXPECT_EQ(form_.MAIN_BUTTON5->pixmap().size(), QSize(20, 20));
  EXPECT_FALSE(form_.run_in_progress);
}

TEST_F(RunFormTest, ReadsTheSettingsFileOnEveryShowing) {
  struct Case {
    const char* file;  // nullptr: no file
    QString dir;
    bool to_folder;
    int format;
  };
  // Row by row: no file gives the defaults, and OutputOption 2 selects the folder as 1 does.
  // Section and key names match whatever their case. Another section, a non-number and index 13
  // (one past the last format) all fall back to format 0, while 12 is taken.
  const Case cases[] = {
      {nullptr, "", false, 0},
      {"[Setup]\nOutputDir=/data/frames\nOutputOption=1\nOutputFormat=2\n", "/data/frames", true, 2},
      {"[Setup]\nOutputOption=2\n", "", true, 0},
      {"[setup]\noutputformat=7\nOutputOption=0\n", "", false, 7},
      {"[Other]\nOutputFormat=5\n", "", false, 0},
      {"[Setup]\nOutputFormat=x\n", "", false, 0},
      {"[Setup]\nOutputFormat=12\n", "", false, 12},
      {"[Setup]\nOutputFormat=13\n", "", false, 0},
  };
  for (const Case& c : cases) {
    // Removed every time because closing without a run leaves the file untouched, so an earlier
    // case's file would otherwise be read.
    QFile::remove(Ini());
    if (c.file != nullptr) WriteAll(Ini(), c.file);
    Open();
    EXPECT_EQ(form_.Edit1->text(), c.dir) << c.file;
    EXPECT_EQ(form_.RadioButton2->isChecked(), c.to_folder) << c.file;
    EXPECT_EQ(form_.RadioButton1->isChecked(), !c.to_folder) << c.file;
    EXPECT_EQ(form_.Edit1->isEnabled(), c.to_folder) << c.file;
    EXPECT_EQ(form_.ComboBox1->currentIndex(), c.format) << c.file;
    // Each showing must be closed so the next Open is a new showing that reads the file again.
    form_.VellButton2Click();
    EXPECT_FALSE(form_.isVisible());
  }
}

TEST_F(RunFormTest, ClosingWithoutARunLeavesTheFileAsItWas) {
  // A hand-written comment, the key order and a second section, all compared byte for byte after
  // closing.
  const QByteArray before = "; made by hand\n[Setup]\nOutputFormat=3\nOutputOption=0\n\n[Window]\nLeft=10\n";
  WriteAll(Ini(), before);
  Open();
  ChooseFormat(7);
  form_.RadioButton2->click();
  form_.Edit1->setText("/elsewhere");
  form_.VellButton2Click();
  // Closing discarded the format, destination and folder changes. The file and the next showing
  // still hold format 3, whose pane is the BMP one.
  EXPECT_EQ(ReadAll(Ini()), before);
  Open();
  EXPECT_EQ(form_.ComboBox1->currentIndex(), 3);
  EXPECT_TRUE(form_.RadioButton1->isChecked());
  EXPECT_EQ(form_.Edit1->text(), "");
  EXPECT_TRUE(form_.bmp_setup->isVisibleTo(&form_));
}

TEST_F(RunFormTest, ARunWritesTheThreeKeysAndKeepsTheRestOfTheFile) {
  WriteAll(Ini(), "[Window]\nLeft=10\n");
  main_.end = 0;  // nothing to capture: the run ends at once
  Open();
  form_.RadioButton2->click();
  form_.Edit1->setText(dir_.path() + "/out");
  ChooseFormat(2);
  form_.VellButton1Click();
  // A finished run closes the dialog.
  EXPECT_FALSE(form_.isVisible());
  const QString text = QString::fromUtf8(ReadAll(Ini()));
  EXPECT_TRUE(text.contains("[Window]\nLeft=10\n")) << text.toStdString();
  // The [Setup] section is written with OutputDir, OutputOption and OutputFormat in that order,
  // and the [Window] section stays as it was.
  EXPECT_TRUE(text.contains("[Setup]\nOutputDir=" + dir_.path() + "/out\nOutputOption=1\nOutputFormat=2"))
      << text.toStdString();

  // A run that its own checks refuse still keeps the choices.
  Open();
  form_.Edit1->clear();
  ChooseFormat(8);
  // To Folder with an empty folder is refused with a message and the dialog closes. Yet the next
  // showing finds format 8 and To Folder, so the choices were saved before the folder check.
  form_.VellButton1Click();
  EXPECT_EQ(answers_.messages().back(), "          Please select output folder!");
  EXPECT_FALSE(form_.isVisible());
  Open();
  EXPECT_EQ(form_.ComboBox1->currentIndex(), 8);
  EXPECT_TRUE(form_.RadioButton2->isChecked());
  EXPECT_EQ(form_.Edit1->text(), "");
  // Switching back to the original folder disables the folder box.
  form_.RadioButton1->click();
  EXPECT_FALSE(form_.Edit1->isEnabled());
}

TEST_F(RunFormTest, ASettingsFileThatCannotBeWrittenIsReported) {
  QDir(dir_.path()).mkpath("Setup.ini");  // a folder stands where the file should be
  main_.end = 0;
  Open();
  ChooseFormat(3);
  form_.VellButton1Click();
  // Exactly one message: the failure is reported, no further question follows, and the dialog
  // closes anyway.
  ASSERT_EQ(answers_.messages().size(), 1);
  EXPECT_TRUE(answers_.messages()[0].startsWith("          The settings could not be saved.\r"));
  EXPECT_FALSE(form_.isVisible());
}

TEST_F(RunFormTest, EachQualityButtonChoosesItsQuality) {
  Open();
  // RadioButton numbers do not follow the quality order: 4 General, 5 Good, 3 Best, 6 Fine.
  const std::pair<QRadioButton*, GifQuality> buttons[] = {{form_.RadioButton4, GifQuality::General},
                                                          {form_.RadioButton5, GifQuality::Good},
                                                          {form_.RadioButton3, GifQuality::Best},
                                                          {form_.RadioButton6, GifQuality::Fine}};
  for (const auto& [button, quality] : buttons) {
    SCOPED_TRACE(button->text().toStdString());
    // Radio buttons are auto-exclusive, so checking one unchecks the previous quality.
    button->setChecked(true);
    EXPECT_EQ(form_.CurrentGifQuality(), quality);
    // geometry is in the parent's coordinates and rect in the pane's own, so this checks that each
    // button lies inside the GIF pane.
    EXPECT_TRUE(form_.gif_setup->rect().contains(button->geometry()));
  }
}

// 200 pictures of 1000 by 1000 at Best quality are refused before anything else happens: the
// dialog stays open, no settings file is written and last_outcome stays empty. The folder check,
// by contrast, saves the choices first.
TEST_F(RunFormTest, SizeGuardRefusalKeepsTheDialogOpenAndWritesNothing) {
  main_.width = 1000;
  main_.height = 1000;
  main_.end = 200;  // 200 pictures of a million pixels
  Open();
  form_.RadioButton3->setChecked(true);
  ChooseFormat(2);  // the guard looks at "Best" whatever the format
  form_.VellButton1Click();
  ASSERT_EQ(answers_.messages().size(), 1);
  EXPECT_TRUE(answers_.messages()[0].startsWith("Output file size exceed the maximum limitation,\r"));
  EXPECT_TRUE(form_.isVisible());
  EXPECT_FALSE(QFile::exists(Ini()));
  EXPECT_FALSE(form_.last_outcome.has_value());
}

TEST_F(RunFormTest, EachFormatShowsItsOwnPaneOnly) {
  Open();
  const QList<QGroupBox*> panes{form_.gif_setup, form_.jpeg_setup,  form_.bmp_setup,  form_.tga_setup,
                                form_.TIF_SETUP, form_.ICO_SETUP,    form_.video_setup, form_.apng_setup,
                                form_.webp_setup};
  // Index to pane: formats 1, 6 and 7 have no pane, 9 and 10 share the video pane, and every other
  // index has one of its own.
  const QGroupBox* expected[] = {form_.gif_setup,   nullptr,           form_.jpeg_setup, form_.bmp_setup,
                                 form_.tga_setup,   form_.TIF_SETUP,   nullptr,          nullptr,
                                 form_.ICO_SETUP,   form_.video_setup, form_.video_setup, form_.apng_setup,
                                 form_.webp_setup};
  for (int index = 0; index < 13; ++index) {
    ChooseFormat(index);
    for (QGroupBox* pane : panes) {
      EXPECT_EQ(pane->isVisibleTo(&form_), pane == expected[index])
          << index << " " << pane->objectName().toStdString();
      EXPECT_EQ(pane->title(), "Setup");
    }
    if (expected[index] != nullptr) {
      // Every shown pane sits at the same spot.
      EXPECT_EQ(expected[index]->pos(), QPoint(128, 158));
    }
  }
  // The opening shows the pane of the format read from the file.
  form_.VellButton2Click();
  // Reopening with OutputFormat=5 must show only the TIFF pane, so the pane follows the format
  // read at showing time, not the last one chosen.
  WriteAll(Ini(), "[Setup]\nOutputFormat=5\n");
  Open();
  for (QGroupBox* pane : panes) EXPECT_EQ(pane->isVisibleTo(&form_), pane == form_.TIF_SETUP);
}

TEST_F(RunFormTest, DelayPresetsFillTheDelayBox) {
  Open();
  // Item i of the preset list puts expected[i] into the delay box.
  const char* expected[] = {"0", "0.05", "0.1", "0.5", "0.8", "1", "2", "5"};
  ASSERT_EQ(form_.ani_delay1->count(), 8);
  for (int item = 0; item < 8; ++item) {
    // Filled with other text first, so each check proves the preset replaces the box's whole text.
    form_.ani_delay->setText("junk");
    form_.ani_delay1->setCurrentIndex(item);
    emit form_.ani_delay1->activated(item);
    EXPECT_EQ(form_.ani_delay->text(), expected[item]) << form_.ani_delay1->itemText(item).toStdString();
    // The new text is also wholly selected.
    EXPECT_EQ(form_.ani_delay->selectedText(), expected[item]);
  }
}

TEST_F(RunFormTest, DelayBoxTakesDigitsFullStopAndBackspaceOnly) {
  struct Case {
    QString typed;
    bool accepted;
  };
  // Single characters: digits, the full stop and backspace pass; letters, comma, minus, space and
  // the control character \x16 are refused; empty text passes.
  const Case cases[] = {{"0", true},  {"9", true},  {".", true},  {"\b", true},    {"a", false},
                        {",", false}, {"-", false}, {" ", false}, {"\x16", false}, {"", true}};
  for (const Case& c : cases)
    EXPECT_EQ(TRUN_FORM::ani_delayKeyPress(c.typed), c.accepted) << c.typed.toStdString();

  Open();
  form_.ani_delay->clear();
  // Refused keys are dropped while the others are typed, so '1a,.5x' leaves '1.5'.
  QTest::keyClicks(form_.ani_delay, "1a,.5x");
  EXPECT_EQ(form_.ani_delay->text(), "1.5");
  QTest::keyClick(form_.ani_delay, Qt::Key_Backspace);
  EXPECT_EQ(form_.ani_delay->text(), "1.");
  QTest::keyClicks(form_.ani_delay, "..5");
  EXPECT_EQ(form_.ani_delay->text(), "1...5");  // the filter lets full stops through; the run copes
}

// The icon swatch opens the colour dialog only while TranspColor is ticked.
TEST_F(RunFormTest, IconSwatchPicksAColourOnlyWithTranspColor) {
  Open();
  ChooseFormat(8);
  EXPECT_EQ(form_.ico_tc->text(), "TranspColor ");
  colour_answer_ = QColor(255, 0, 0);
  // Unticked, a click neither opens the dialog nor changes the white swatch.
  QTest::mouseClick(form_.ico_c, Qt::LeftButton);
  EXPECT_TRUE(colour_dialog_starts_.isEmpty());
  EXPECT_EQ(form_.ico_c->BrushColor(), QColor(Qt::white));

  form_.ico_tc->setChecked(true);
  QTest::mouseClick(form_.ico_c, Qt::LeftButton);
  // Ticked, the dialog starts from the swatch's current white. Its answer becomes both the swatch
  // colour and the icon colour in the still settings.
  ASSERT_EQ(colour_dialog_starts_.size(), 1);
  EXPECT_EQ(colour_dialog_starts_[0], QColor(Qt::white));
  EXPECT_EQ(form_.ico_c->BrushColor(), QColor(255, 0, 0));
  EXPECT_EQ(form_.CurrentStillSettings().ico_colour, (imaging::Rgb{255, 0, 0}));
  EXPECT_TRUE(form_.CurrentStillSettings().ico_transparent);

  colour_answer_.reset();  // cancelled: the swatch keeps its colour
  QTest::mouseClick(form_.ico_c, Qt::LeftButton);
  EXPECT_EQ(form_.ico_c->BrushColor(), QColor(255, 0, 0));
}

TEST_F(RunFormTest, DestinationLookFollowsTheCheckedRadioButton) {
  Open();
  // ensurePolished applies the style before the palette is read, so the caption colour is the one
  // shown.
  auto caption = [](QWidget* w) {
    w->ensurePolished();
    return w->palette().color(QPalette::WindowText);
  };
  // The checked destination's caption is black and the other's grey (158, 158, 158); the folder
  // box and browse button are enabled only with RadioButton2.
  EXPECT_EQ(caption(form_.RadioButton1), QColor(0, 0, 0));
  EXPECT_EQ(caption(form_.RadioButton2), QColor(158, 158, 158));
  EXPECT_FALSE(form_.Edit1->isEnabled());
  EXPECT_FALSE(form_.openfolderbutton->isEnabled());

  form_.activateWindow();
  form_.RadioButton2->click();
  EXPECT_EQ(caption(form_.RadioButton1), QColor(158, 158, 158));
  EXPECT_EQ(caption(form_.RadioButton2), QColor(0, 0, 0));
  EXPECT_TRUE(form_.Edit1->isEnabled());
  EXPECT_TRUE(form_.openfolderbutton->isEnabled());
  // Choosing To Folder moves the focus to the folder box.
  EXPECT_EQ(form_.focusWidget(), form_.Edit1);

  // The folder browser starts at the root; a cancelled browser keeps the typed folder.
  form_.Edit1->setText("/typed");
  // The signal is called directly; with no browser answer, the typed folder stays.
  form_.openfolderbutton->clicked();
  EXPECT_EQ(form_.Edit1->text(), "/typed");
  browser_answer_ = "/chosen/folder";
  form_.openfolderbutton->clicked();
  EXPECT_EQ(form_.Edit1->text(), "/chosen/folder");
  // Both browsings start at the root, not at the typed or chosen folder.
  EXPECT_EQ(browser_starts_, QStringList({"/", "/"}));
}

TEST_F(RunFormTest, QualitySliderShowsItsValue) {
  Open();
  ChooseFormat(2);
  // The label and the JPEG quality in the still settings both follow the slider.
  form_.jpeg_quality->setValue(37);
  EXPECT_EQ(form_.Label8->text(), "Quality : 37");
  EXPECT_EQ(form_.CurrentStillSettings().jpeg_quality, 37);
}

TEST_F(RunFormTest, CaptureBitmapLivesFromOpeningToClosing) {
  main_.width = 40.5;  // halves go to the even neighbour
  main_.height = 41.5;
  EXPECT_EQ(form_.capture_bitmap, nullptr);
  Open();
  // Opening creates the capture bitmap from the main width and height rounded to whole numbers,
  // halves to even: 40.5 gives 40 and 41.5 gives 42.
  ASSERT_NE(form_.capture_bitmap, nullptr);
  EXPECT_EQ(form_.capture_bitmap->width(), 40);
  EXPECT_EQ(form_.capture_bitmap->height(), 42);
  form_.VellButton2Click();
  // Closing frees it again.
  EXPECT_EQ(form_.capture_bitmap, nullptr);
}

TEST_F(RunFormTest, CloseButtonDuringARunStopsItAfterThePictureInHand) {
  QDir(dir_.path()).mkdir("out");
  main_.end = 10;
  // Closing at frame 3 only asks the run to stop: the form stays visible and cancel_requested is
  // set.
  player_.on_paint = [this](std::int32_t frame) {
    if (frame == 3) {
      form_.VellButton2Click();  // as a click seen while the run lets events run
      EXPECT_TRUE(form_.isVisible());
      EXPECT_TRUE(form_.cancel_requested);
    }
  };
  Open();
  form_.RadioButton2->click();
  form_.Edit1->setText(dir_.path() + "/out");
  ChooseFormat(7);
  form_.VellButton1Click();
  ASSERT_TRUE(form_.last_outcome.has_value());
  EXPECT_EQ(form_.last_outcome->end, RunEnd::kCancelled);
  // Frame 3 is still painted and written after the request, so pictures 0 to 3 make four files,
  // and the gauge stops at 4 of 10.
  EXPECT_EQ(form_.last_outcome->written_files.size(), 4u);
  EXPECT_EQ(QDir(dir_.path() + "/out").entryList(QDir::Files).size(), 4);
  EXPECT_FALSE(form_.run_in_progress);
  EXPECT_FALSE(form_.isVisible());
  EXPECT_EQ(form_.Gauge1->maximum(), 10);
  EXPECT_EQ(form_.Gauge1->value(), 4);
  // The completion question was answered Ok: the destination folder is opened.
  EXPECT_EQ(answers_.count_containing("Generation process finish!"), 1);
  // The folder is opened with a slash added after the output path.
  EXPECT_EQ(opened_, QStringList({dir_.path() + "/out/"}));
}

TEST_F(RunFormTest, LongFileNameIsShortenedWithTheWholeNameAsHint) {
  const QString base = QString(37, QChar('n'));  // base + "0.png" is 42 characters
  main_.movie_path = (dir_.path() + "/" + base + ".swf").toStdString();
  // An older file with the first series name forces the overwrite question; still pictures are
  // numbered from 0.
  WriteAll(dir_.path() + "/" + base + "0.png", "old");
  main_.end = 3;
  Open();
  ChooseFormat(7);
  // Cancel to the overwrite question ends the run without touching the file.
  answers_.Script({ScriptedAnswers::kCancel});
  form_.VellButton1Click();
  const ScriptedAnswers& answers = answers_;
  ASSERT_EQ(answers.messages().size(), 1);
  // The message keeps the first 40 of the 42 characters and adds '...'; the whole name goes with
  // the message as its hint.
  EXPECT_EQ(answers.messages()[0],
            (base + "0.png").left(40) + "...\ralready exist,overwrite currently file?");
  EXPECT_EQ(answers.hints()[0], base + "0.png");
  // Afterwards the confirmation form's label carries no tooltip.
  EXPECT_TRUE(sure_Form->Label1->toolTip().isEmpty());
  EXPECT_EQ(ReadAll(dir_.path() + "/" + base + "0.png"), "old");
}

TEST_F(RunFormTest, AnimatedGifThatCannotBeWrittenKeepsTheDialogOpen) {
  QDir(dir_.path()).mkpath("out/clip.gif");  // a folder where the file should go
  main_.end = 3;
  Open();
  form_.RadioButton2->click();
  form_.Edit1->setText(dir_.path() + "/out");
  ChooseFormat(0);
  form_.VellButton1Click();  // Ok to the overwrite question, then Ok to the error
  const ScriptedAnswers& answers = answers_;
  ASSERT_EQ(answers.messages().size(), 2);
  // The overwrite question names clip.gif, the second message is the write error, and no
  // completion question follows.
  EXPECT_TRUE(answers.messages()[0].startsWith("clip.gif\r"));
  EXPECT_EQ(answers.count_containing("Generation process finish!"), 0);
  EXPECT_TRUE(form_.isVisible());
  EXPECT_FALSE(form_.run_in_progress);
  // The dialog stays open and the settings file is not created.
  EXPECT_FALSE(QFile::exists(Ini()));
  EXPECT_TRUE(QFileInfo(dir_.path() + "/out/clip.gif").isDir());
}

}  // namespace
}  // namespace gleam::convert

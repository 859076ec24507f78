// Whole conversions driven through the main window and the conversion dialog, compared file
// by file with gleamcast-cli given the same choices.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTimer>
#include <functional>

#include "converter/app/dialog_links.h"
#include "converter/app/main_window.h"
#include "converter/convert/ui/run_form.h"
#include "converter/effects/ui/effect_picker.h"
#include "platform/shell_open.h"
#include "tests/app/main_window_fixture.h"
#include "tests/convert_ui/run_form_fixture.h"

namespace gleam::convert {
namespace {

using testing::ReadAll;
using testing::ScriptedAnswers;
using testing::WriteAll;
using Answer = ScriptedAnswers::Answer;

// Each overwrite question is the file name followed by this ending.
constexpr const char* kOverwriteEnding = "\ralready exist,overwrite currently file?";
constexpr const char* kCompletion = "Generation process finish!";
const QByteArray kOldBytes = "an older file";

class WindowConversionTest : public ::testing::Test {
 protected:
  // links_ is declared after form_, run_form_ and picker_, so they already exist when it takes
  // them.
  WindowConversionTest() : links_(form_, run_form_, picker_) {
    // app holds the dialog's settings file; window and cli receive the two conversions to be
    // compared.
    QDir(dir_.path()).mkpath("app");
    QDir(dir_.path()).mkpath("window");
    QDir(dir_.path()).mkpath("cli");
    run_form_.app_dir = dir_.path() + "/app/";
    // Records the folder a finished run opens instead of opening it.
    platform::SetShellOpenHandler([this](const QString& target) {
      opened_.append(target);
      return true;
    });
    movie_ = app::testing::WriteMovie(dir_, "clip.swf", 64, 48, 6);
    app::testing::Load(form_, movie_);
  }
  ~WindowConversionTest() override { platform::SetShellOpenHandler({}); }

  QString WindowDir() const { return dir_.path() + "/window"; }
  QString CliDir() const { return dir_.path() + "/cli"; }

  // The run button, then in the dialog: the format, "To Folder " with the window's folder,
  // and the start button.
  void ConvertThroughWindow(int format, std::function<void()> more_choices = {}) {
    // Queued before RUN_BUTTONClick, so the choices are made when an event loop next turns. The
    // tests expect that to happen while the run button's call has the dialog open, and the call to
    // return once the run has closed it.
    QTimer::singleShot(0, [this, format, more_choices] {
      run_form_.ComboBox1->setCurrentIndex(format);
      emit run_form_.ComboBox1->activated(format);
      run_form_.RadioButton2->click();
      run_form_.Edit1->setText(WindowDir());
      // Extra choices come after the destination and before the start button.
      if (more_choices) more_choices();
      run_form_.VellButton1Click();
    });
    form_.RUN_BUTTONClick();
    EXPECT_FALSE(run_form_.isVisible());
  }

  // gleamcast-cli convert with the window's defaults and `options`, into the CLI's folder.
  void ConvertWithCli(QStringList options) {
    // SetUp skips every test when GLEAMCAST_CLI is empty, so here it always names the program.
    const QString cli = qEnvironmentVariable("GLEAMCAST_CLI");
    QProcess process;
    // The fixed options give the same movie, the CLI's folder and no progress output, ahead of the
    // test's own options.
    process.start(cli, QStringList{"convert", movie_, "-d", CliDir(), "--progress", "none", "-q"} + options);
    // Waits up to 60 seconds; a timeout fails the test.
    ASSERT_TRUE(process.waitForFinished(60000)) << cli.toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  }

  // Both folders hold the same files with the same bytes.
  void ExpectSameFiles(int expected_count) {
    // Both lists are sorted by name, so they compare equal whenever the folders hold the same
    // names, whatever order the file system gives.
    const QStringList window_files = QDir(WindowDir()).entryList(QDir::Files, QDir::Name);
    const QStringList cli_files = QDir(CliDir()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(window_files, cli_files);
    EXPECT_EQ(window_files.size(), expected_count) << window_files.join(' ').toStdString();
    for (const QString& name : window_files) {
      EXPECT_EQ(ReadAll(WindowDir() + "/" + name), ReadAll(CliDir() + "/" + name)) << name.toStdString();
    }
  }

  // The same older bytes go into both folders, so each side meets the same overwrite choice.
  void PutOldFile(const QString& name) {
    WriteAll(WindowDir() + "/" + name, kOldBytes);
    WriteAll(CliDir() + "/" + name, kOldBytes);
  }

  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("GLEAMCAST_CLI")) GTEST_SKIP() << "GLEAMCAST_CLI is not set";
  }

  QTemporaryDir dir_;
  app::TForm1 form_;
  TRUN_FORM run_form_;
  effects::TForm3 picker_;
  app::DialogLinks links_;
  QString movie_;
  QStringList opened_;
};

TEST_F(WindowConversionTest, AnimatedGifMatchesTheCommandLineAndAsksOnceBeforeReplacing) {
  {
    // No older file exists, so the completion question is the only message and Ok opens the output
    // folder.
    ScriptedAnswers answers({Answer::kOk});  // completion: open the folder
    ConvertThroughWindow(kFormatAnimatedGif);
    EXPECT_EQ(answers.messages().size(), 1);
    EXPECT_EQ(answers.count_containing(kCompletion), 1);
    EXPECT_EQ(opened_, QStringList({WindowDir() + "/"}));
  }
  ConvertWithCli({});
  ExpectSameFiles(1);
  // The window counted 5 pictures for this movie, matching the five still files expected later.
  EXPECT_EQ(form_.picture_count, 5);
  // The run saved exactly the three [Setup] keys into a new settings file.
  EXPECT_EQ(QString::fromUtf8(ReadAll(run_form_.SetupIniPath())),
            "[Setup]\nOutputDir=" + WindowDir() + "\nOutputOption=1\nOutputFormat=0\n");

  // Ok replaces the file and is enough for the whole run.
  PutOldFile("clip.gif");
  {
    // Ok answers the overwrite question and Cancel answers the completion question.
    ScriptedAnswers answers({Answer::kOk, Answer::kCancel});
    ConvertThroughWindow(kFormatAnimatedGif);
    ASSERT_EQ(answers.messages().size(), 2);
    EXPECT_EQ(answers.messages()[0], QString("clip.gif") + kOverwriteEnding);
    EXPECT_EQ(answers.count_containing(kCompletion), 1);
  }
  // --yes is the CLI's counterpart of answering Ok.
  ConvertWithCli({"--yes"});
  ExpectSameFiles(1);
  EXPECT_NE(ReadAll(WindowDir() + "/clip.gif"), kOldBytes);

  // Cancel ends the run: the file stays and no completion question follows.
  PutOldFile("clip.gif");
  {
    // Only the overwrite question is asked.
    ScriptedAnswers answers({Answer::kCancel});
    ConvertThroughWindow(kFormatAnimatedGif);
    EXPECT_EQ(answers.messages(), QStringList({QString("clip.gif") + kOverwriteEnding}));
  }
  EXPECT_EQ(ReadAll(WindowDir() + "/clip.gif"), kOldBytes);
  ASSERT_TRUE(run_form_.last_outcome.has_value());
  // last_outcome records that the run ended at the overwrite question.
  EXPECT_EQ(run_form_.last_outcome->end, RunEnd::kOverwriteCancelled);
}

TEST_F(WindowConversionTest, BestQualityGifWithChosenDelayMatchesTheCommandLine) {
  {
    ScriptedAnswers answers({Answer::kCancel});
    ConvertThroughWindow(kFormatAnimatedGif, [this] {
      // Best quality, preset 5 (a delay of 1) and no looping, the same as -Q best -t 1 --no-loop.
      run_form_.RadioButton3->setChecked(true);
      run_form_.ani_delay1->setCurrentIndex(5);
      emit run_form_.ani_delay1->activated(5);
      run_form_.Cycle_check->setChecked(false);
    });
  }
  ConvertWithCli({"-Q", "best", "-t", "1", "--no-loop"});
  ExpectSameFiles(1);
}

TEST_F(WindowConversionTest, StillSeriesMatchesTheCommandLineAnsweringEachWay) {
  // No keeps picture 1's file; the frame it would have taken goes to picture 2.
  PutOldFile("clip1.png");
  {
    // No for clip1.png, then Cancel for the completion question.
    ScriptedAnswers answers({Answer::kNo, Answer::kCancel});
    ConvertThroughWindow(kFormatPng);
    ASSERT_EQ(answers.messages().size(), 2);
    EXPECT_EQ(answers.messages()[0], QString("clip1.png") + kOverwriteEnding);
    EXPECT_EQ(answers.count_containing(kCompletion), 1);
  }
  // --no-clobber keeps existing files as No does.
  ConvertWithCli({"-f", "png", "--no-clobber"});
  ExpectSameFiles(5);
  EXPECT_EQ(ReadAll(WindowDir() + "/clip1.png"), kOldBytes);

  // Yes all replaces this file and every later one without another question.
  PutOldFile("clip0.png");
  PutOldFile("clip3.png");
  {
    // Yes all is asked once, at clip0.png, and also covers clip3.png.
    ScriptedAnswers answers({Answer::kYesAll, Answer::kCancel});
    ConvertThroughWindow(kFormatPng);
    ASSERT_EQ(answers.messages().size(), 2);
    EXPECT_EQ(answers.messages()[0], QString("clip0.png") + kOverwriteEnding);
  }
  ConvertWithCli({"-f", "png", "--yes"});
  ExpectSameFiles(5);
  EXPECT_NE(ReadAll(WindowDir() + "/clip3.png"), kOldBytes);
}

TEST_F(WindowConversionTest, StillPaneChoicesReachTheFiles) {
  {
    ScriptedAnswers answers({Answer::kCancel});
    // bmp_256 matches --bmp-colours 256.
    ConvertThroughWindow(kFormatBmp, [this] { run_form_.bmp_256->setChecked(true); });
  }
  ConvertWithCli({"-f", "bmp", "--bmp-colours", "256"});
  ExpectSameFiles(5);
}

}  // namespace
}  // namespace gleam::convert

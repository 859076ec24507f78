// Screenshots of the conversion dialog with each setup pane and of the effect picker open
// beside the main window, grabbed from the screen as a person sees them. Runs only when
// GLEAMCAST_SCREENSHOT_DIR names the output folder, on a real display server:
//   GLEAMCAST_SCREENSHOT_DIR=docs/screenshots QT_QPA_PLATFORM=xcb xvfb-run -s "-screen 0 1280x800x24"
//   build/<dir>/tests/convert_ui_tests --gtest_filter='Screenshots.*'
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "converter/app/dialog_links.h"
#include "converter/app/main_window.h"
#include "converter/convert/ui/run_form.h"
#include "converter/effects/ui/effect_picker.h"
#include "tests/app/main_window_fixture.h"

namespace gleam::convert {
namespace {

class Screenshots : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = qEnvironmentVariable("GLEAMCAST_SCREENSHOT_DIR");
    if (out_.isEmpty()) GTEST_SKIP() << "GLEAMCAST_SCREENSHOT_DIR is not set";
    if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "needs a display server";
    // Created only after both skip checks, and after form_, run_form_ and picker_, which it takes
    // by reference.
    links_ = std::make_unique<app::DialogLinks>(form_, run_form_, picker_);
    run_form_.app_dir = dir_.path() + "/";
    // app_dir points into the temporary folder, so the dialog's settings file lands there.
    app::testing::Load(form_, app::testing::WriteMovie(dir_, "intro.swf", 320, 240, 30));
  }

  void Save(const QRect& area, const QString& name) {
    // The pause lets the window manager place and paint the windows before the grab.
    QTest::qWait(300);
    // Window id 0 grabs the screen itself, so the area is taken as a person sees it, including
    // anything overlapping it.
    const QPixmap shot =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    ASSERT_TRUE(shot.save(out_ + "/" + name)) << name.toStdString();
  }

  QString out_;
  QTemporaryDir dir_;
  app::TForm1 form_;
  TRUN_FORM run_form_;
  effects::TForm3 picker_;
  std::unique_ptr<app::DialogLinks> links_;
};

TEST_F(Screenshots, DialogWithEachSetupPane) {
  run_form_.move(60, 60);
  run_form_.show();
  const struct {
    int format;
    const char* name;
  } panes[] = {{kFormatAnimatedGif, "dialog-gif.png"}, {kFormatJpeg, "dialog-jpeg.png"},
               {kFormatBmp, "dialog-bmp.png"},         {kFormatTarga, "dialog-tga.png"},
               {kFormatTiff, "dialog-tiff.png"},       {kFormatIcon, "dialog-icon.png"},
               {kFormatPng, "dialog-png.png"},         {kFormatMp4, "dialog-video.png"},
               {kFormatApng, "dialog-apng.png"},       {kFormatWebp, "dialog-webp.png"}};
  for (const auto& pane : panes) {
    run_form_.ComboBox1->setCurrentIndex(pane.format);
    emit run_form_.ComboBox1->activated(pane.format);
    // Only the GIF shot shows To Folder with a sample folder filled in.
    if (pane.format == kFormatAnimatedGif) {
      run_form_.RadioButton2->click();
      run_form_.Edit1->setText("/home/user/frames");
    }
    // frameGeometry includes the window frame as well as the dialog's contents.
    Save(run_form_.frameGeometry(), pane.name);
  }
  run_form_.VellButton2Click();
}

TEST_F(Screenshots, PickerOpenBesideTheMainWindow) {
  form_.show();
  // Waits on both sides of the move so the window is placed before the picker opens beside it.
  QTest::qWait(200);
  form_.move(20, 40);
  QTest::qWait(200);
  form_.VellButton1->clicked();
  // The area spans the main window plus the picker's width to its right.
  Save(QRect(form_.x(), form_.y(), form_.width() + picker_.width(), form_.height()), "picker-open.png");
  // Closes the picker so the test ends with only the main window open.
  picker_.VellButton4->clicked();
}

}  // namespace
}  // namespace gleam::convert

// Saves a picture of the uninstaller's page when GLEAMCAST_SCREENSHOT_DIR names a folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <cstdlib>

#include "tests/setup/fake_message_boxes.h"
#include "tests/setup/qt_application.h"
#include "uninstall/uninstaller_window.h"

namespace gleam::uninstall {
namespace {

TEST(UninstallerPictureTest, PagePaints) {
  testing::FakeMessageBoxes boxes;
  UninstallContext context;
  context.own_executable = "/nowhere/TarnwellUtemp";
  context.boxes = &boxes;
  TForm1 form(context);
  EXPECT_EQ(form.windowTitle(), "Gleamcast Uninstall");
  form.show();
  // showEvent started the timer because FormCreate was never called and the form is not ended.
  // Stopping it keeps a tick from running RemoveEverything on the empty list while the picture is
  // taken.
  form.timer()->stop();
  form.findChild<QLabel*>("Label4")->setText("/home/user/Documents/Tarnwell Gleamcast Converter/Gleamcast");
  // Sample values, so the picture shows a partly filled bar.
  form.findChild<QProgressBar*>("ProgressBar1")->setRange(1, 10);
  form.findChild<QProgressBar*>("ProgressBar1")->setValue(3);
  // Lets the new text and bar value be painted before the grab.
  QCoreApplication::processEvents();
  const QImage picture = form.grab().toImage();
  // grab() returns device pixels, so the fixed 496 by 360 logical size is scaled by the ratio.
  EXPECT_EQ(picture.size(), QSize(496, 360) * picture.devicePixelRatio());
  if (const char* folder = std::getenv("GLEAMCAST_SCREENSHOT_DIR")) {
    EXPECT_TRUE(picture.save(QString::fromLocal8Bit(folder) + "/setup-uninstaller.png"));
  }
}

}  // namespace
}  // namespace gleam::uninstall

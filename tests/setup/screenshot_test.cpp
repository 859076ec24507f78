// Saves a picture of every wizard page when GLEAMCAST_SCREENSHOT_DIR names a folder, e.g.
//   GLEAMCAST_SCREENSHOT_DIR=docs/screenshots QT_QPA_PLATFORM=xcb xvfb-run build/.../setup_tests
// and checks that each page paints; without the variable the pictures are not written.
#include <QImage>
#include <QPixmap>
#include <cstdlib>

#include "tests/setup/setup_fixture.h"

namespace gleam::setup {
namespace {

using WizardPicturesTest = SetupFixture;

TEST_F(WizardPicturesTest, EveryPagePaints) {
  const char* folder = std::getenv("GLEAMCAST_SCREENSHOT_DIR");
  form_->show();
  const auto snap = [&](const char* name) {
    QCoreApplication::processEvents();
    const QImage picture = form_->grab().toImage();
    EXPECT_EQ(picture.size(), QSize(494, 358) * picture.devicePixelRatio()) << name;
    if (folder != nullptr) {
      EXPECT_TRUE(picture.save(QString::fromLocal8Bit(folder) + "/setup-" + name + ".png"));
    }
  };
  snap("1-welcome");
  form_->Button1Click();
  form_->RadioButton1->click();
  snap("2-licence");
  form_->Button13Click();
  snap("3-destination");
  form_->Button3Click();
  snap("4-tasks");
  form_->Button7Click();
  snap("5-ready");
  // The installing page as it looks half way through.
  form_->Button9Click();
  form_->Panel6->hide();
  form_->Panel5->show();
  form_->ProgressBar1->setValue(2);
  form_->installing_file->setText(QString::fromStdString(form_->install_dir()) + "Gleamcast");
  snap("6-installing");
  form_->Panel5->hide();
  form_->Panel6->show();
  snap("7-finish");
}

}  // namespace
}  // namespace gleam::setup

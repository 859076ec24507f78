// Makes the screenshots of the converter's windows shown in the README: a generated demo
// movie is loaded into the main window, and each window is grabbed as the screen shows it.
// Usage (from the repository root), after building the target make_screenshots:
//   xvfb-run -s "-screen 0 1280x800x24" build/<dir>/converter/app/make_screenshots docs/screenshots
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <cstdio>

#include "converter/app/about_form.h"
#include "converter/app/logo_flash.h"
#include "converter/app/main_window.h"
#include "converter/convert/ui/sure_form.h"
#include "tests/support/swf_writer.h"

namespace {

using namespace gleam::test_support;

// A small animated scene: sky, sun, hills and a ball bouncing across the stage.
QString WriteDemoMovie(const QTemporaryDir& dir) {
  SwfWriter writer(550, 400, 24.0);
  writer.SetBackgroundColor({135, 196, 240, 255});
  ShapeBuilder sun;
  sun.AddFill(SwfFillStyle::Solid({255, 205, 60, 255}));
  // A 16-sided polygon stands in for a circle.
  auto circle = [](ShapeBuilder& shape, int cx, int cy, int r) {
    for (int i = 0; i <= 16; ++i) {
      const double a = i * 3.14159265358979 * 2 / 16;
      const int x = cx + static_cast<int>(r * std::cos(a));
      const int y = cy + static_cast<int>(r * std::sin(a));
      if (i == 0) {
        shape.Fill1(1).MoveTo(x, y);
      } else {
        shape.LineTo(x, y);
      }
    }
  };
  circle(sun, 0, 0, 900);
  ShapeBuilder hills;
  hills.AddFill(SwfFillStyle::Solid({70, 160, 80, 255}));
  hills.Fill1(1)
      .MoveTo(0, 8000)
      .LineTo(0, 5600)
      .CurveTo(2500, 3800, 5000, 5800)
      .CurveTo(8000, 7600, 11000, 5000)
      .LineTo(11000, 8000)
      .LineTo(0, 8000);
  ShapeBuilder front;
  front.AddFill(SwfFillStyle::Solid({40, 120, 60, 255}));
  front.Fill1(1)
      .MoveTo(0, 8000)
      .LineTo(0, 6800)
      .CurveTo(4000, 5600, 7000, 7000)
      .CurveTo(9000, 7600, 11000, 6400)
      .LineTo(11000, 8000)
      .LineTo(0, 8000);
  ShapeBuilder ball;
  ball.AddFill(SwfFillStyle::Solid({230, 80, 50, 255}));
  circle(ball, 0, 0, 500);
  writer.DefineShape(1, sun).DefineShape(2, hills).DefineShape(3, front).DefineShape(4, ball);
  const int frames = 60;
  for (int f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / frames;
    const int ball_x = 800 + static_cast<int>(t * 9400);
    const int ball_y = 6000 - static_cast<int>(std::abs(std::sin(t * 3.14159265358979 * 3)) * 3800);
    if (f == 0) {
      writer.PlaceObject(1, 1, SwfMatrix::Translate(8600, 1700));
      writer.PlaceObject(2, 2, SwfMatrix::Translate(0, 0));
      writer.PlaceObject(3, 3, SwfMatrix::Translate(0, 0));
      writer.PlaceObject(4, 4, SwfMatrix::Translate(ball_x, ball_y));
    } else {
      SwfPlace move;
      move.depth = 4;
      move.move = true;
      move.matrix = SwfMatrix::Translate(ball_x, ball_y);
      writer.PlaceObject2(move);
    }
    writer.ShowFrame();
  }
  const QString path = dir.filePath("Bouncing ball.swf");
  writer.Save(path.toStdString());
  return path;
}

bool SaveGrab(QWidget* window, const QString& file) {
  const bool ok = window->grab().save(file);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
  return ok;
}

// Shows the message dialog in `mode` and grabs it while it is open.
void GrabMessage(QWidget* owner, int mode, const QString& text, const QString& file) {
  QTimer::singleShot(300, [file] {
    SaveGrab(gleam::convert::sure_Form, file);
    gleam::convert::sure_Form->reject();
  });
  gleam::convert::ShowSureDialog(owner, mode, text);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Gleamcast");
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_screenshots <output folder>\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);
  QTemporaryDir dir;

  gleam::app::TForm1 form;
  gleam::app::Tabout_form about(form.links.home_page);
  form.about_form = &about;
  gleam::convert::sure_Form = new gleam::convert::Tsure_Form();
  form.show();
  const QString movie = WriteDemoMovie(dir);
  form.OpenDialog1 = [movie] { return movie; };
  form.OPEN_BUTTONClick();
  form.PAUSE_BUTTONClick();
  form.SS_EDIT->setText("8");
  form.ES_EDIT->setText("48");
  form.flash_preview->GotoFrame(21);
  form.current_frame = 21;
  form.RepaintTimeline();
  form.ComboBox2->setCurrentIndex(1);
  form.pic_width->setValue(440);
  form.IPS->setValue(2);
  form.Label11->setText("Brighten");
  form.Label11->adjustSize();
  form.effects_Image->setPixmap(form.ImageList1.value(8));
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  SaveGrab(&form, out + "/main-window.png");

  GrabMessage(&form, gleam::convert::kSureMessage, "       Can not be recognize the SWF format!",
              out + "/message-ok.png");
  GrabMessage(&form, gleam::convert::kSureQuestion,
              "Bouncing ball.tif\ralready exist,overwrite currently file?", out + "/message-question.png");
  GrabMessage(&form, gleam::convert::kSureOverwrite,
              "Bouncing ball_0001.gif\ralready exist,overwrite currently file?",
              out + "/message-overwrite.png");

  // A long message (a failed write into a folder with a long name) wraps within the dialog,
  // which grows to show it whole.
  GrabMessage(&form, gleam::convert::kSureMessage,
              "The animated GIF \"/proc/sys/Holiday pictures of the summer/goto_frame2.gif\" could not "
              "be written: Cannot write /proc/sys/Holiday pictures of the summer/goto_frame2.gif: "
              "Permission denied",
              out + "/message-long.png");

  about.show();
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  SaveGrab(&about, out + "/about.png");
  about.hide();

  gleam::app::Tlogo_flash splash;
  splash.show();
  splash.Image1MouseDown();  // fully shown at once
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  SaveGrab(&splash, out + "/splash.png");
  splash.hide();
  form.close();
  return 0;
}

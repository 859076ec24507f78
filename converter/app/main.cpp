// Gleamcast: start-up. Creates the windows in their fixed order, shows the splash until it
// has faded out, then runs the event loop with the main window.
#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>

#include "converter/app/about_form.h"
#include "converter/app/dialog_links.h"
#include "converter/app/logo_flash.h"
#include "converter/app/main_window.h"
#include "converter/app/widgets/window_position_sync.h"
#include "converter/convert/ui/run_form.h"
#include "converter/convert/ui/sure_form.h"
#include "converter/effects/ui/effect_picker.h"

int main(int argc, char** argv) {
  // The windows have a fixed pixel layout: no scaling by screen resolution.
  if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING")) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Gleamcast"));
  QApplication::setApplicationDisplayName(QStringLiteral("Gleamcast"));
  // One type family in every window and dialog, whatever the desktop's default font is.
  QFont font = QApplication::font();
  font.setFamily(QStringLiteral("Liberation Sans"));
  QApplication::setFont(font);
  gleam::app::WindowPositionSync position_sync;
  app.installEventFilter(&position_sync);

  // 1 main window, 2 conversion dialog, 3 about, 4 splash, 5 message dialog, 6 effect picker.
  auto* Form1 = new gleam::app::TForm1();
  auto* RUN_FORM = new gleam::convert::TRUN_FORM();
  auto* about_form = new gleam::app::Tabout_form(Form1->links.home_page);
  Form1->about_form = about_form;
  auto* logo_flash = new gleam::app::Tlogo_flash();
  gleam::convert::sure_Form = new gleam::convert::Tsure_Form();
  auto* Form3 = new gleam::effects::TForm3();
  auto* links = new gleam::app::DialogLinks(*Form1, *RUN_FORM, *Form3);

  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    logo_flash->move(area.width() / 2 - logo_flash->width() / 2,
                     area.height() / 2 - logo_flash->height() / 2);
  }
  logo_flash->exec();
  delete logo_flash;

  Form1->show();
  const int result = app.exec();
  delete links;
  delete Form3;
  delete RUN_FORM;
  delete Form1;
  delete about_form;
  delete gleam::convert::sure_Form;
  gleam::convert::sure_Form = nullptr;
  return result;
}

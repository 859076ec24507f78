#include <QApplication>
#include <QFont>
#include <csignal>

#include "platform/ui/message_boxes.h"
#include "uninstall/uninstaller_window.h"

int main(int argc, char* argv[]) {
  // The remover outlives the launcher that started it; when the launcher's output went to a
  // pipe that is gone by then, a notice written there must not end the removal half way.
  std::signal(SIGPIPE, SIG_IGN);
  // An unattended run shows nothing and needs no display.
  if (gleam::platform::UnattendedRun() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(gleam::uninstall::TForm1::kApplicationTitle));
  // One type family in every window and dialog, whatever the desktop's default font is.
  QFont font = QApplication::font();
  font.setFamily(QStringLiteral("Liberation Sans"));
  QApplication::setFont(font);
  const auto boxes = gleam::platform::MakeMessageBoxes();
  gleam::uninstall::TForm1 form(gleam::uninstall::DefaultContext(boxes.get()));
  form.FormCreate();
  if (form.ended()) return form.exit_status();
  form.show();
  const int result = QApplication::exec();
  return result != 0 ? result : form.exit_status();
}

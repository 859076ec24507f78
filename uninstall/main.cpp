#include <QApplication>
#include <csignal>

#include "platform/ui/message_boxes.h"
#include "uninstall/uninstaller_window.h"

int main(int argc, char* argv[]) {
  // The remover outlives the launcher that started it; when the launcher's output went to a
  // pipe that is gone by then, a notice written there must not end the removal half way.
  std::signal(SIGPIPE, SIG_IGN);
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QString::fromLatin1(gleam::uninstall::TForm1::kApplicationTitle));
  const auto boxes = gleam::platform::MakeMessageBoxes();
  gleam::uninstall::TForm1 form(gleam::uninstall::DefaultContext(boxes.get()));
  form.FormCreate();
  if (form.ended()) return 0;
  form.show();
  return QApplication::exec();
}

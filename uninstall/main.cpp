#include <QApplication>

#include "platform/ui/message_boxes.h"
#include "uninstall/uninstaller_window.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QString::fromLatin1(gleam::uninstall::TForm1::kApplicationTitle));
  const auto boxes = gleam::platform::MakeMessageBoxes();
  gleam::uninstall::TForm1 form(gleam::uninstall::DefaultContext(boxes.get()));
  form.FormCreate();
  if (form.ended()) return 0;
  form.show();
  return QApplication::exec();
}

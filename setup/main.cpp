#include <QApplication>

#include "platform/ui/message_boxes.h"
#include "setup/embedded_payload.h"
#include "setup/setup_wizard.h"
#include "setup/unattended_install.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QString::fromLatin1(gleam::setup::TForm1::kApplicationTitle));
  gleam::setup::RegisterEmbeddedPayload();
  const auto boxes = gleam::platform::MakeMessageBoxes();
  gleam::setup::TForm1 form({boxes.get(), {}});
  if (gleam::platform::UnattendedRun()) return gleam::setup::RunUnattendedInstall(form);
  form.show();
  return QApplication::exec();
}

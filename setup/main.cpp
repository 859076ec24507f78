#include <QApplication>
#include <QFont>

#include "platform/ui/message_boxes.h"
#include "setup/embedded_payload.h"
#include "setup/setup_wizard.h"
#include "setup/unattended_install.h"

int main(int argc, char* argv[]) {
  // An unattended run shows nothing and needs no display.
  if (gleam::platform::UnattendedRun() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(gleam::setup::TForm1::kApplicationTitle));
  // One type family in every window and dialog, whatever the desktop's default font is.
  QFont font = QApplication::font();
  font.setFamily(QStringLiteral("Liberation Sans"));
  QApplication::setFont(font);
  gleam::setup::RegisterEmbeddedPayload();
  const auto boxes = gleam::platform::MakeMessageBoxes();
  gleam::setup::TForm1 form({boxes.get(), {}});
  if (gleam::platform::UnattendedRun()) return gleam::setup::RunUnattendedInstall(form);
  form.show();
  return QApplication::exec();
}

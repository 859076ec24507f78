/*
 * Drives the wizard's handlers in the order a user would click them, from welcome through licence,
 * destination, tasks and ready to the install.
 */
#include "setup/unattended_install.h"

#include <cstdlib>

#include "setup/setup_wizard.h"

namespace gleam::setup {

int RunUnattendedInstall(TForm1& form) {
  form.Button1Click();
  form.RadioButton1->setChecked(true);
  form.RadioButton1Click();
  form.Button13Click();
  if (const char* folder = std::getenv("GLEAMCAST_INSTALL_DIR"); folder != nullptr && folder[0] != '\0') {
    form.Edit1->setText(QString::fromLocal8Bit(folder));
  }
  form.Button3Click();
  form.Button7Click();
  form.Button9Click();
  // Any page other than the finish page gives status 1, and the finish step is skipped.
  if (form.current_page() != form.Panel6) return 1;
  form.CheckBox2->setChecked(false);
  form.Button15Click();
  return 0;
}

}  // namespace gleam::setup

#pragma once

namespace gleam::setup {

class TForm1;

// A scripted installation (GLEAMCAST_UNATTENDED=1): accepts the licence, keeps the default
// folder (or GLEAMCAST_INSTALL_DIR when set) and the desktop icon, installs and finishes without starting the
// converter. Returns the program's exit status: 0 when the finish page was reached.
int RunUnattendedInstall(TForm1& form);

}  // namespace gleam::setup

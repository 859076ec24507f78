#pragma once

namespace gleam::player {

// Makes text layouts measure device text with the installed fonts that draw it (through
// QtGui), when a Qt GUI application is running; otherwise layouts keep the fixed stand-in.
void UseInstalledFontMetrics();

}  // namespace gleam::player

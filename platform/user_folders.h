#pragma once

#include <filesystem>

namespace gleam::platform {

// The current user's folders (documents, desktop, programs menu), from the environment and the XDG user dirs
// ($XDG_CONFIG_HOME/user-dirs.dirs). None of them is created by these calls.

// $HOME (or the password database's home folder when HOME is unset).
std::filesystem::path HomeFolder();
// XDG_DOCUMENTS_DIR of user-dirs.dirs, else $HOME/Documents.
std::filesystem::path DocumentsFolder();
// XDG_DESKTOP_DIR of user-dirs.dirs, else $HOME/Desktop.
std::filesystem::path DesktopFolder();
// $XDG_DATA_HOME/applications, else $HOME/.local/share/applications: the folder whose
// desktop entries make up the user's application menu (the "programs" menu).
std::filesystem::path ApplicationsMenuFolder();
// $XDG_DATA_HOME/icons/hicolor, else $HOME/.local/share/icons/hicolor: the user's part of
// the icon theme that every theme falls back to; icons go in <size>x<size>/apps.
std::filesystem::path IconThemeFolder();
// $XDG_CONFIG_HOME, else $HOME/.config.
std::filesystem::path ConfigFolder();
// $TMPDIR when set and absolute, else /tmp.
std::filesystem::path TempFolder();

// Makes a new folder that only the current user may enter (mode 0700) with a fresh,
// unpredictable name starting with `prefix` under TempFolder(). Throws PlatformError.
std::filesystem::path MakePrivateTempFolder(const std::string& prefix);

// The superuser stands in for the original platform's administrators.
bool IsUserAdmin();

// The program file of the running process (from /proc/self/exe).
std::filesystem::path OwnExecutablePath();

}  // namespace gleam::platform

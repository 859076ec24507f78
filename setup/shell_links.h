#pragma once

#include <filesystem>
#include <string>

namespace gleam::setup {

// The extension every shortcut file carries: desktop entries stand in for shell links.
inline constexpr char kLinkExtension[] = ".desktop";
// The icon every shortcut shows, by its name in the icon theme (installed by the installer).
inline constexpr char kIconName[] = "gleamcast";
// The program file of the uninstaller, whose shortcut belongs to the settings menu.
inline constexpr char kUninstallerFileName[] = "Unspool";

// Creates one shortcut: a desktop entry at `link_file` named after the file's base name,
// that starts `target` in its folder, or opens it when it is a web address or a document.
// `link_file` must end in ".desktop" (any letter case), else SetupError
// "EXT name only is 'DESKTOP'!". Other failures raise SetupError too.
void CreateShellLink(const std::string& target, const std::string& arguments,
                     const std::filesystem::path& link_file, const std::string& description);

// The result of CreateDesktopShortcut.
struct DesktopShortcut {
  std::filesystem::path link_file;  // the ".desktop" path, named in the uninstall list
  bool placed = true;               // false when it could not be renamed into place
};

// The desktop shortcut: saved as `desktop_folder`/`name` without extension, then renamed
// to `name` + ".desktop" over any older file of that name. A failure to remove the older
// file or to rename is reported by `placed` (the caller beeps and goes on).
DesktopShortcut CreateDesktopShortcut(const std::filesystem::path& desktop_folder, const std::string& name,
                                      const std::string& target);

}  // namespace gleam::setup

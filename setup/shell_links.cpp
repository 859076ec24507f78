/*
 * Writes the installer's shortcuts as desktop entries through the platform layer. EntryFor starts
 * from the platform's entry for the target, then adds the caller's arguments, the description, the
 * shared icon name and a menu category. CreateShellLink checks the extension and turns platform
 * errors into SetupError. CreateDesktopShortcut writes under a bare name, renames into place, and
 * reports failure by a flag instead of throwing.
 */
#include "setup/shell_links.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "platform/desktop_entry.h"
#include "platform/platform_error.h"
#include "setup/setup_error.h"

namespace gleam::setup {

namespace fs = std::filesystem;

namespace {

platform::DesktopEntry EntryFor(const std::string& name, const std::string& target,
                                const std::string& arguments, const std::string& description) {
  // The target's own entry comes first, so the lines below only add to it or override it; entry
  // arguments "a" plus caller arguments "-b" become "a -b", and empty entry arguments give just
  // "-b".
  platform::DesktopEntry entry = platform::DesktopEntryForTarget(name, target);
  // The caller's arguments follow any the entry needs itself (the address xdg-open opens).
  if (!arguments.empty()) entry.arguments += (entry.arguments.empty() ? "" : " ") + arguments;
  entry.comment = description;
  entry.icon = kIconName;
  // The uninstaller is a tool for the system, not a graphics program.
  const bool uninstaller = fs::path(target).filename() == kUninstallerFileName;
  // The category depends only on the target's file name: "Unspool" gives "Settings;", any other
  // name gives "Graphics;".
  entry.categories = uninstaller ? "Settings;" : "Graphics;";
  return entry;
}

}  // namespace

void CreateShellLink(const std::string& target, const std::string& arguments, const fs::path& link_file,
                     const std::string& description) {
  std::string extension = link_file.extension().string();
  // The extension is compared in upper case, so "x.Desktop" passes; a file without an extension
  // yields an empty string and is rejected.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (extension != ".DESKTOP") throw SetupError("EXT name only is 'DESKTOP'!");
  try {
    platform::WriteDesktopEntry(link_file,
                                EntryFor(link_file.stem().string(), target, arguments, description));
  } catch (const platform::PlatformError& error) {
    throw SetupError(error.what());
  }
}

DesktopShortcut CreateDesktopShortcut(const fs::path& desktop_folder, const std::string& name,
                                      const std::string& target) {
  DesktopShortcut result;
  // Writing first under the name without extension leaves any older shortcut untouched until the
  // rename.
  const fs::path saved = desktop_folder / name;
  result.link_file = desktop_folder / (name + kLinkExtension);
  try {
    platform::WriteDesktopEntry(saved, EntryFor(name, target, "", ""));
  } catch (const platform::PlatformError&) {
    // Nothing was saved; the rename below fails and is reported.
  }
  std::error_code error;
  // A missing older file is not an error here, so a fresh desktop still gives placed true; if
  // removal does fail, the rename is skipped and the saved file stays under its bare name.
  fs::remove(result.link_file, error);
  if (!error) fs::rename(saved, result.link_file, error);
  result.placed = !error;
  return result;
}

}  // namespace gleam::setup

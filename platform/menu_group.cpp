/*
 * Maps menu group names to folders below the applications menu folder and removes them. The name
 * check in MenuGroupFolder runs before any filesystem call.
 */
#include "platform/menu_group.h"

#include <cstdlib>
#include <system_error>

#include "platform/platform_error.h"
#include "platform/user_folders.h"

namespace gleam::platform {

namespace fs = std::filesystem;

fs::path MenuGroupFolder(std::string_view group_name) {
  // These names would not name one child folder, or would reach the parent or the menu folder
  // itself.
  if (group_name.empty() || group_name == "." || group_name == ".." ||
      group_name.find('/') != std::string_view::npos) {
    throw PlatformError("Invalid menu group name: " + std::string(group_name));
  }
  return ApplicationsMenuFolder() / fs::path(std::string(group_name));
}

bool MenuGroupServiceAvailable() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // True when either variable holds an absolute path.
  return (data_home != nullptr && data_home[0] == '/') || (home != nullptr && home[0] == '/');
}

bool DeleteMenuGroup(std::string_view group_name) {
  const fs::path folder = MenuGroupFolder(group_name);
  std::error_code error;
  // remove_all does not follow a symbolic link in the group's place; it removes the link.
  fs::remove_all(folder, error);
  // remove_all on a missing path reports no error, so a missing group returns true.
  return !error;
}

}  // namespace gleam::platform

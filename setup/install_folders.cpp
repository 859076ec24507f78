/*
 * Builds the installer's destination paths from the product name: a folder under /opt for the
 * superuser and the user's documents folder otherwise. A trailing slash is added so that file
 * names can be appended directly.
 */
#include "setup/install_folders.h"

#include "platform/user_folders.h"
#include "uninstall/install_record.h"

namespace gleam::setup {

std::string DefaultInstallFolder(bool is_admin, const std::string& program_files_suffix) {
  if (is_admin) return "/opt" + program_files_suffix + "/" + std::string(uninstall::kProductName);
  return DocumentsInstallFolder();
}

std::string DocumentsInstallFolder() {
  return platform::DocumentsFolder().string() + "/" + std::string(uninstall::kProductName);
}

std::string WithTrailingSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace gleam::setup

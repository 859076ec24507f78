#pragma once

#include <string>

namespace gleam::setup {

// Whether the installer runs as a 32-bit program on a 64-bit system, which keeps such
// programs in a folder of their own. Never so here: the build runs natively and there is
// no separate folder for programs of another word size (see docs/platform.md).
inline bool IsWindows64() {
  return false;
}

// " (x86)" for a 32-bit program on a 64-bit system, empty otherwise.
inline const char* ProgramFilesSuffix() {
  return IsWindows64() ? " (x86)" : "";
}

// The default destination: "/opt/Tarnwell Gleamcast Converter" for the superuser, the
// documents folder + "/Tarnwell Gleamcast Converter" for any other user.
std::string DefaultInstallFolder(bool is_admin, const std::string& program_files_suffix);

// The documents folder + "/Tarnwell Gleamcast Converter", the fall-back destination.
std::string DocumentsInstallFolder();

// The folder with a "/" appended when it does not already end in one.
std::string WithTrailingSlash(std::string folder);

}  // namespace gleam::setup

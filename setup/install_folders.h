#pragma once

#include <string>

namespace gleam::setup {

// Empty: this build runs natively on 64-bit systems and there is no separate folder for
// programs of another word size (see docs/platform.md).
inline constexpr char kProgramFilesSuffix[] = "";

// The default destination: "/opt/Tarnwell Gleamcast Converter" for the superuser, the
// documents folder + "/Tarnwell Gleamcast Converter" for any other user.
std::string DefaultInstallFolder(bool is_admin,
                                 const std::string& program_files_suffix = kProgramFilesSuffix);

// The documents folder + "/Tarnwell Gleamcast Converter", the fall-back destination.
std::string DocumentsInstallFolder();

// The folder with a "/" appended when it does not already end in one.
std::string WithTrailingSlash(std::string folder);

}  // namespace gleam::setup

// Reads and rewrites arbitrary bytes as a settings file: the INI profile (SETTINGS_FILE=ini)
// or the per-user key store (SETTINGS_FILE=store). Any crash, hang or sanitizer report is a
// fault: a damaged file reads as defaults or ends in PlatformError.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ini_profile.h"
#include "platform/platform_error.h"
#include "platform/user_store.h"

namespace {

const std::filesystem::path& File() {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("gleamcast-settings-fuzz-" + std::to_string(::getpid()));
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::ofstream(File(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  try {
#if defined(SETTINGS_FILE_ini)
    using namespace gleam::platform;
    const std::string dir = ReadProfileString(File(), "Setup", "OutputDir", "none");
    ReadProfileString(File(), "setup", "OUTPUTFORMAT", "0");
    WriteProfileString(File(), "Setup", "OutputFormat", std::to_string(dir.size()));
    WriteProfileString(File(), "Other", "Key", "value");
    ReadProfileString(File(), "Setup", "OutputFormat", "0");
#elif defined(SETTINGS_FILE_store)
    gleam::platform::UserKeyStore store(File());
    store.KeyExists("SOFTWARE\\Key");
    store.GetValues("SOFTWARE\\Key");
    store.SetString("SOFTWARE\\Key\\Sub", "Name", "value \"quoted\"\n");
    store.DeleteKey("SOFTWARE\\Key");
    gleam::platform::UserKeyStore(File()).GetValues("SOFTWARE\\Key\\Sub");
#else
#error "SETTINGS_FILE is not set"
#endif
  } catch (const gleam::platform::PlatformError&) {
  }
  return 0;
}

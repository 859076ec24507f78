/*
 * Works out the per-user folders from XDG environment variables, the user-dirs.dirs file in the
 * config folder and the password database, falling back to fixed names below the home folder. Only
 * absolute environment values are used. It also makes private temporary folders, reports whether
 * the effective user is root and reads the program's own path from /proc/self/exe.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/platform_error.h"
#include "platform/text_file.h"

namespace gleam::platform {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  // An unset, empty or relative value is ignored, so callers fall back to their defaults.
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

// A folder entry of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents". The format allows
// only "$HOME/..." or an absolute path inside the quotes.
std::optional<fs::path> UserDir(std::string_view variable) {
  std::string content;
  try {
    // The file is read again on every call; if it is missing or unreadable, the caller's fallback
    // applies.
    content = ReadTextFile(ConfigFolder() / "user-dirs.dirs");
  } catch (const PlatformError&) {
    return std::nullopt;
  }
  std::optional<fs::path> found;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string_view line(content.data() + start, end - start);
    start = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // The two characters right after the name must be '="', so a longer variable that merely
    // starts with the same name does not match.
    if (!line.starts_with(variable) || line.substr(variable.size()).substr(0, 2) != "=\"") continue;
    line.remove_prefix(variable.size() + 2);
    const std::size_t close = line.find('"');
    if (close == std::string_view::npos) continue;
    std::string value(line.substr(0, close));
    if (value.starts_with("$HOME")) {
      // With a home of /home/u, "$HOME/Docs" becomes "/home/u/Docs"; substr(5) drops the five
      // letters of "$HOME".
      value = HomeFolder().string() + value.substr(5);
    } else if (!value.starts_with("/")) {
      // Values that are neither "$HOME..." nor absolute are skipped, and an earlier match stays.
      continue;
    }
    found = fs::path(value);  // a later line overrides an earlier one, as in a shell
  }
  return found;
}

}  // namespace

fs::path HomeFolder() {
  if (auto home = AbsoluteEnv("HOME")) return *home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return fs::path(entry->pw_dir);
  }
  // The root folder is the last resort when neither HOME nor the password entry gives a folder.
  return fs::path("/");
}

fs::path DocumentsFolder() {
  return UserDir("XDG_DOCUMENTS_DIR").value_or(HomeFolder() / "Documents");
}

fs::path DesktopFolder() {
  return UserDir("XDG_DESKTOP_DIR").value_or(HomeFolder() / "Desktop");
}

fs::path ApplicationsMenuFolder() {
  const fs::path data_home = AbsoluteEnv("XDG_DATA_HOME").value_or(HomeFolder() / ".local" / "share");
  return data_home / "applications";
}

fs::path IconThemeFolder() {
  // With a data home of /home/u/.local/share, this gives /home/u/.local/share/icons/hicolor.
  return ApplicationsMenuFolder().parent_path() / "icons" / "hicolor";
}

fs::path ConfigFolder() {
  return AbsoluteEnv("XDG_CONFIG_HOME").value_or(HomeFolder() / ".config");
}

fs::path TempFolder() {
  return AbsoluteEnv("TMPDIR").value_or(fs::path("/tmp"));
}

fs::path MakePrivateTempFolder(const std::string& prefix) {
  // mkdtemp replaces the six trailing X characters in place, so the pattern string becomes the new
  // folder's path.
  std::string pattern = (TempFolder() / (prefix + "XXXXXX")).string();
  // mkdtemp makes the folder with mode 0700 and a name nobody could have prepared.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw PlatformError("Cannot make a temporary folder in " + TempFolder().string() + ": " +
                        std::strerror(errno));
  }
  return fs::path(pattern);
}

bool IsUserAdmin() {
  return ::geteuid() == 0;
}

fs::path OwnExecutablePath() {
  std::error_code error;
  // Any failure to read the link is raised as PlatformError with the system's message.
  fs::path path = fs::read_symlink("/proc/self/exe", error);
  if (error) throw PlatformError("Cannot find the program's own file: " + error.message());
  return path;
}

}  // namespace gleam::platform

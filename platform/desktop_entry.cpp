/*
 * Formats and writes freedesktop desktop entries. FormatDesktopEntry assembles the key lines,
 * passing each value through EscapeValue and first running the Exec= program through
 * QuoteExecArgument. WriteDesktopEntry stores that text and then adds the owner's execute bit.
 * DesktopEntryForTarget decides from the target itself whether it is a web address, an existing
 * file that is not a program, or otherwise a program path, and FileUrl builds the URL for the
 * second case.
 */
#include "platform/desktop_entry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/platform_error.h"
#include "platform/text_file.h"

namespace gleam::platform {

namespace fs = std::filesystem;

namespace {

// A value of type string or localestring: backslash, line feed, tab and carriage return
// have escape sequences of their own.
std::string EscapeValue(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// One argument of Exec=: quoted when it holds a reserved character, with '"', '`', '$'
// and '\' escaped inside the quotes; '%' is doubled because it starts a field code.
std::string QuoteExecArgument(std::string_view argument) {
  // The '%' doubling runs first, so a quoted argument keeps its doubled percent signs. Example:
  // a%b becomes a%%b, left unquoted since '%' is not reserved, while /opt/My App/run gets quotes
  // because of the blank.
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string text;
  for (char c : argument) {
    text += c;
    if (c == '%') text += '%';
  }
  if (text.find_first_of(kReserved) == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

bool IsWebAddress(const std::string& target) {
  const std::size_t colon = target.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = target[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

// Each byte of the path's narrow string is kept if it is a letter, digit or listed character, and
// otherwise written as '%' plus two upper-case hex digits. A blank becomes %20, and each byte of a
// multi-byte character is encoded separately.
std::string FileUrl(const fs::path& path) {
  constexpr std::string_view kUnreserved = "-._~/!$&'()*+,;=:@";
  std::string out = "file://";
  for (unsigned char c : path.string()) {
    if (std::isalnum(c) || kUnreserved.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string FormatDesktopEntry(const DesktopEntry& entry) {
  std::string out = "[Desktop Entry]\nVersion=1.0\n";
  const bool application = entry.kind == DesktopEntry::Kind::Application;
  out += application ? "Type=Application\n" : "Type=Link\n";
  out += "Name=" + EscapeValue(entry.name) + "\n";
  if (!entry.comment.empty()) out += "Comment=" + EscapeValue(entry.comment) + "\n";
  if (!entry.icon.empty()) out += "Icon=" + EscapeValue(entry.icon) + "\n";
  if (application) {
    std::string exec = QuoteExecArgument(entry.program.string());
    // arguments were quoted by the caller and are appended verbatim.
    if (!entry.arguments.empty()) exec += " " + entry.arguments;
    // Exec quoting is applied first and the string escaping over it, so each backslash added by
    // QuoteExecArgument is written as two.
    out += "Exec=" + EscapeValue(exec) + "\n";
    if (!entry.working_folder.empty()) out += "Path=" + EscapeValue(entry.working_folder.string()) + "\n";
    out += "Terminal=false\n";
    if (!entry.categories.empty()) out += "Categories=" + EscapeValue(entry.categories) + "\n";
  } else {
    out += "URL=" + EscapeValue(entry.url) + "\n";
  }
  return out;
}

void WriteDesktopEntry(const fs::path& file, const DesktopEntry& entry) {
  WriteFileAtomically(file, FormatDesktopEntry(entry));
  std::error_code error;
  // Runs after the write so it applies to the final file; it only adds owner_exec and keeps the
  // other permission bits.
  fs::permissions(file, fs::perms::owner_exec, fs::perm_options::add, error);
  if (error) throw PlatformError("Cannot mark " + file.string() + " executable: " + error.message());
}

// Menus list only Type=Application entries, so web addresses and documents are opened by
// an application entry that runs the desktop's opener, xdg-open.
DesktopEntry DesktopEntryForTarget(const std::string& name, const std::string& target) {
  DesktopEntry entry;
  entry.name = name;
  entry.kind = DesktopEntry::Kind::Application;
  // Both the web-address and document cases run kOpener with the address as its single quoted
  // argument.
  auto opener = [&entry](const std::string& url) {
    entry.program = kOpener;
    entry.arguments = QuoteExecArgument(url);
  };
  if (IsWebAddress(target)) {
    opener(target);
    return entry;
  }
  const fs::path path(target);
  std::error_code error;
  // A regular file the process may execute counts as a program. Anything else that exists, such as
  // a document or a folder, is opened through kOpener by its file URL.
  const bool is_program = fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
  if (!is_program && fs::exists(path, error)) {
    opener(FileUrl(path));
    entry.working_folder = path.parent_path();
    return entry;
  }
  // A target that does not exist is still written as a program path, started in its parent folder.
  entry.program = path;
  entry.working_folder = path.parent_path();
  return entry;
}

}  // namespace gleam::platform

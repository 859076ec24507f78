#pragma once

#include <filesystem>
#include <string>

namespace gleam::platform {

// Freedesktop desktop entries (".desktop" files) stand in for shell links.
// An entry either starts a program (Type=Application, Exec and Path) or opens a document
// or web address with the desktop's default handler (Type=Link, URL).
struct DesktopEntry {
  enum class Kind { Application, Link };

  Kind kind = Kind::Application;
  std::string name;                      // Name=
  std::filesystem::path program;         // Application: the program started by Exec=
  std::string arguments;                 // Application: appended to Exec= as given (already quoted)
  std::filesystem::path working_folder;  // Application: Path= (omitted when empty)
  std::string url;                       // Link: URL= (a web address or a file:// URL)
  std::string comment;                   // Comment= (omitted when empty)
  std::string icon;                      // Icon= (omitted when empty)
  std::string categories;                // Categories= for applications (omitted when empty)
};

// The text of the entry's file, in UTF-8 with the escaping the format requires (string
// values, and the quoting rules of Exec= for program paths with blanks or quotes).
std::string FormatDesktopEntry(const DesktopEntry& entry);

// Writes the entry to `file` (overwriting) and marks it executable for its owner, which
// desktops require before they start a launcher found on the desktop. Throws
// PlatformError.
void WriteDesktopEntry(const std::filesystem::path& file, const DesktopEntry& entry);

// The program that opens documents and web addresses with the user's chosen application.
inline constexpr const char* kOpener = "xdg-open";

// The entry for a target the way a shell link names it: an executable file becomes an
// Application entry started in the target's folder; a web address ("scheme://...") or
// any other file (a document such as the help page) becomes an Application entry that
// runs kOpener on the address or the file's URL (menus do not list Link entries).
DesktopEntry DesktopEntryForTarget(const std::string& name, const std::string& target);

// The file:// URL of an absolute path, with the characters URLs reserve percent-encoded.
std::string FileUrl(const std::filesystem::path& path);

}  // namespace gleam::platform

#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace gleam::platform {

// Private-profile INI files ("[Section]" lines followed by "key=value" lines), with the
// semantics programs on the original platform rely on:
// - a missing file, section or key reads as the given default;
// - section and key names compare case-insensitively (ASCII);
// - a write creates the file, the section or the key as needed and keeps every other line
//   of the file (other sections, other keys, comments, blank lines) as it was.
// Text is UTF-8; lines may end in LF or CRLF (the file's own ending is kept on writes).

// The value of `key` in `section`, with surrounding blanks removed; `default_value` when
// the file, the section or the key is missing or the file cannot be read.
std::string ReadProfileString(const std::filesystem::path& file, std::string_view section,
                              std::string_view key, std::string_view default_value);

// Sets `key` in `section` to `value`. Throws PlatformError when the file cannot be
// written; the old file stays intact then (the new content is written beside it and
// renamed into place). A value must not hold a line break.
void WriteProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace gleam::platform

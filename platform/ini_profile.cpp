/*
 * Reads and edits INI profile files line by line. The file is split into lines, a section is the
 * span from its header to the next header, and a key is looked up only inside that span. Reads
 * fall back to the caller's default on any miss or read failure. Writes rebuild the whole text
 * from the edited line list, using CRLF if the old content held any CRLF, and replace the file
 * through WriteFileAtomically. Section and key names match through EqualsIgnoringCase.
 */
#include "platform/ini_profile.h"

#include <optional>
#include <vector>

#include "platform/platform_error.h"
#include "platform/text_file.h"

namespace gleam::platform {

namespace {

std::string_view Trim(std::string_view text) {
  // Only space, tab and carriage return count as blanks here; other whitespace stays part of the
  // text.
  const auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Splits at LF and drops one trailing CR per line. A final newline adds no empty last line:
// "a\r\nb\n" gives {"a","b"}, while "a\n\nb" keeps the empty middle line, and empty content gives
// no lines.
std::vector<std::string> SplitLines(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  // The first ']' closes the name and anything after it is ignored, so "[ Main ] ; note" yields
  // "Main".
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

// The key of a "key=value" line, and where its value starts.
std::optional<std::pair<std::string_view, std::size_t>> KeyOf(std::string_view line) {
  // The '=' is found in the untrimmed line, so the returned offset indexes the original line. For
  // "a=b=c" the key is "a" and the value starts at "b=c".
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view trimmed = Trim(line);
  // Comment lines starting with ';' and header lines are never keys, even when they hold an '='.
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return std::nullopt;
  return std::make_pair(Trim(line.substr(0, equals)), equals + 1);
}

// Indices of the section's header line and of the line after its last line.
struct SectionSpan {
  std::size_t header = 0;
  std::size_t end = 0;
};

// Only the first section with a matching name is used; later duplicates are never searched.
std::optional<SectionSpan> FindSection(const std::vector<std::string>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto name = SectionName(lines[i]);
    if (!name || !EqualsIgnoringCase(*name, section)) continue;
    std::size_t end = i + 1;
    while (end < lines.size() && !SectionName(lines[end])) ++end;
    return SectionSpan{i, end};
  }
  return std::nullopt;
}

std::optional<std::size_t> FindKey(const std::vector<std::string>& lines, const SectionSpan& span,
                                   std::string_view key) {
  // The first matching key inside the span wins; later duplicates are left unread.
  for (std::size_t i = span.header + 1; i < span.end; ++i) {
    const auto found = KeyOf(lines[i]);
    if (found && EqualsIgnoringCase(found->first, key)) return i;
  }
  return std::nullopt;
}

}  // namespace

std::string ReadProfileString(const std::filesystem::path& file, std::string_view section,
                              std::string_view key, std::string_view default_value) {
  std::string content;
  // Any read failure, including a missing file, becomes the default rather than an error.
  try {
    content = ReadTextFile(file);
  } catch (const PlatformError&) {
    return std::string(default_value);
  }
  const std::vector<std::string> lines = SplitLines(content);
  const auto span = FindSection(lines, section);
  if (!span) return std::string(default_value);
  const auto index = FindKey(lines, *span, key);
  if (!index) return std::string(default_value);
  const std::string& line = lines[*index];
  // The line is parsed again to get the value offset, then trimmed: "Name = Gleam " gives "Gleam".
  return std::string(Trim(std::string_view(line).substr(KeyOf(line)->second)));
}

void WriteProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                        std::string_view value) {
  // These characters would change how the line parses back. A key holding '=' would be split at a
  // different place, and a section holding ']' would be cut short at the read.
  if (value.find_first_of("\r\n") != std::string_view::npos ||
      key.find_first_of("\r\n=") != std::string_view::npos ||
      section.find_first_of("\r\n]") != std::string_view::npos) {
    throw PlatformError("A profile entry cannot hold a line break");
  }
  std::string content;
  std::error_code error;
  // If the existence check itself fails, the file is treated as new and its old content is not
  // kept.
  if (std::filesystem::exists(file, error)) content = ReadTextFile(file);
  const std::string eol = content.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  std::vector<std::string> lines = SplitLines(content);
  const std::string entry = std::string(key) + "=" + std::string(value);

  if (const auto span = FindSection(lines, section)) {
    if (const auto index = FindKey(lines, *span, key)) {
      // The whole line is replaced, so the old spacing and the old letter case of the key are
      // lost.
      lines[*index] = entry;
    } else {
      // After the section's last non-blank line, so a blank line before the next section stays.
      std::size_t insert_at = span->end;
      while (insert_at > span->header + 1 && Trim(lines[insert_at - 1]).empty()) --insert_at;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert_at), entry);
    }
  } else {
    // A new section goes at the very end, with no blank line before it.
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
  }

  std::string out;
  // Every line gets the ending, so the written file always ends with a line break.
  for (const std::string& line : lines) out += line + eol;
  WriteFileAtomically(file, out);
}

}  // namespace gleam::platform

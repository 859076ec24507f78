/*
 * Turns uninstall list lines into file text and back. FormatUninstallList ends each line with CR
 * LF. ParseUninstallList splits on LF, drops one trailing CR from each line and accepts the lines
 * only when the first is the marker.
 */
#include "uninstall/install_record.h"

namespace gleam::uninstall {

std::string FormatUninstallList(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

std::optional<std::vector<std::string>> ParseUninstallList(std::string_view content) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final line feed adds no empty last line, since the loop stops at the end; "A\r\nB\r\n" gives
  // {"A","B"}. A blank line in the middle stays as an empty string.
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    std::string line(content.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  // Empty content has no lines and is rejected.
  if (lines.empty() || lines.front() != kUninstallMarker) return std::nullopt;
  return lines;
}

}  // namespace gleam::uninstall

/*
 * Holds the small text helpers shared by the profile and folder code: a bounded whole-file reader,
 * a thin atomic-write wrapper over WriteOutputFile, and ASCII case folding for comparing names.
 */
#include "platform/text_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/files/output_file.h"
#include "platform/platform_error.h"

namespace gleam::platform {

namespace fs = std::filesystem;

std::string ReadTextFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw PlatformError("Cannot open " + file.string() + ": " + std::strerror(errno));
  // Read in pieces up to a ceiling: a device such as /dev/zero never ends.
  std::string content;
  char buffer[65536];
  // A short final read sets failbit, but gcount still reports its bytes, so the last partial chunk
  // is appended before the loop ends.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    content.append(buffer, static_cast<std::size_t>(in.gcount()));
    // The size is checked after each append, so up to one 64 KiB chunk past the ceiling is read
    // before the error is raised.
    if (content.size() > kMaxTextFileBytes) {
      throw PlatformError("Cannot read " + file.string() + ": it is larger than a settings file can be");
    }
  }
  if (in.bad()) throw PlatformError("Cannot read " + file.string());
  return content;
}

void WriteFileAtomically(const fs::path& file, std::string_view content) {
  WriteOutputFile(file, content);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are folded; every other byte, including UTF-8 sequences, must match exactly.
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace gleam::platform

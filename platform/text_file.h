#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace gleam::platform {

// Reads the whole file; throws PlatformError when it cannot be opened or read.
std::string ReadTextFile(const std::filesystem::path& file);

// Writes `content` to a temporary file beside `file`, flushes it and renames it into
// place, so readers see either the old or the new file. Throws PlatformError, leaving the
// old file as it was.
void WriteFileAtomically(const std::filesystem::path& file, std::string_view content);

// ASCII case-insensitive equality, as names of profile sections, keys and registry keys
// compare on the original platform.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace gleam::platform

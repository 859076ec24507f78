#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace gleam::platform {

// The most ReadTextFile takes: settings, key store and desktop files are far smaller.
inline constexpr std::size_t kMaxTextFileBytes = 16u << 20;

// Reads the whole file; throws PlatformError when it cannot be opened or read, or holds more
// than kMaxTextFileBytes (a device that never ends, say).
std::string ReadTextFile(const std::filesystem::path& file);

// Writes `content` as `file` through OutputFile: readers see either the old or the new
// file. Throws PlatformError, leaving the old file as it was.
void WriteFileAtomically(const std::filesystem::path& file, std::string_view content);

// ASCII case-insensitive equality, as names of profile sections, keys and registry keys
// compare on the original platform.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace gleam::platform

#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gleam::imaging {

// Writes `bytes` as the file `path` by the rules of platform::OutputFile (a regular file is
// replaced atomically, a link is followed, a device or pipe is written in place). Throws
// ImagingError on any failure.
void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

// Reads a whole file; throws ImagingError when it cannot.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

}  // namespace gleam::imaging

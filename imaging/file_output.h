#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gleam::imaging {

// Writes `bytes` as the file `path`. A regular file is written to a temporary file in
// the same folder and renamed over the name only once every byte is on disk, so a failed
// write (unwritable folder, full disk) leaves no complete-looking file and an existing
// file untouched. A device or pipe (for instance /dev/full) is written in place.
// Throws ImagingError on any failure.
void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

// Reads a whole file; throws ImagingError when it cannot.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

}  // namespace gleam::imaging

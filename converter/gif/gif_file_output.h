#pragma once

#include <filesystem>
#include <functional>
#include <ostream>

namespace gleam::gif {

// Writes the file `file_name` through `write_gif`, replacing it only when every byte was
// written; every failure, the file's own included, is raised as GIFException.
void SaveGifFile(const std::filesystem::path& file_name, const std::function<void(std::ostream&)>& write_gif);

}  // namespace gleam::gif

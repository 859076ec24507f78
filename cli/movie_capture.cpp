/*
 * Loads SWF movies for the command line, turning each failure into a CliError of one line that
 * starts with the path, and names a movie's compression. LoadMovie and CompressionOf both read the
 * file's first three bytes through Signature.
 */
#include "cli/movie_capture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "cli/cli_error.h"
#include "player/swf_error.h"

namespace gleam::cli {

namespace {

// A file shorter than three bytes or unreadable gives an empty signature, which matches no known
// one.
std::string Signature(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char bytes[3] = {};
  if (!in.read(bytes, 3)) return "";
  return std::string(bytes, 3);
}

}  // namespace

void LoadMovie(player::MoviePlayer& player, const std::string& path, bool quiet_about_cut) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) throw CliError(path + ": no such file");
  if (std::filesystem::is_directory(path, error)) throw CliError(path + ": is a folder, not a movie");
  std::ifstream probe(path, std::ios::binary);
  if (!probe) throw CliError(path + ": cannot be read");
  std::string signature = Signature(path);
  // Checked before player.Load so that a file that is not a movie gets a plain message.
  if (signature != "FWS" && signature != "CWS" && signature != "ZWS") {
    throw CliError(path + ": not an SWF movie");
  }
  try {
    player.Load(path);
  } catch (const player::SwfError& failure) {
    throw CliError(path + ": " + failure.what());
  }
  // Any ready state other than 4 after Load is reported as a failed load.
  if (player.ReadyState() != 4) throw CliError(path + ": the movie could not be loaded");
  if (const std::string notice = player.CutShortNotice(); !notice.empty() && !quiet_about_cut) {
    std::fprintf(stderr, "gleamcast-cli: %s: %s\n", path.c_str(), notice.c_str());
  }
}

std::string CompressionOf(const std::string& path) {
  std::string signature = Signature(path);
  if (signature == "CWS") return "zlib";
  if (signature == "ZWS") return "lzma";
  // Also "none" for any other signature, including an unreadable file.
  return "none";
}

}  // namespace gleam::cli

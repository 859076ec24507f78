/*
 * Turns a folder or a list file into the batch's movies, each with its own output folder.
 * ReadBatchMovies makes the given path absolute and chooses a base folder. It gathers entries
 * either by a recursive .swf search or by splitting the list file. Each entry is joined to the
 * base and normalized into a sorted set, which also drops duplicates. Each path then gets its
 * folder from OutputFolderOf, and a set of folders already taken adds a "~N" suffix to later
 * clashes, so the suffixes follow the set's sorted order.
 */
#include "cli/batch_movies.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "cli/cli_error.h"

namespace gleam::cli {

namespace fs = std::filesystem;

namespace {

// Prefix for movies whose path does not lie under the base; the movie's absolute path, minus its
// root, is placed beneath it.
constexpr const char* kOutsideFolder = "_outside";

bool EndsWithSwf(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ending = name.substr(name.size() - 4);
  // Each char goes through unsigned char so bytes above 127 never reach tolower as negative
  // values; "A.SWF" then matches too.
  for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ending == ".swf";
}

std::vector<std::string> SearchFolder(const fs::path& folder) {
  std::vector<std::string> found;
  std::error_code error;
  // Subfolders that cannot be entered are skipped rather than failing; any other error, at open or
  // while advancing, throws CliError.
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  if (error) throw CliError("cannot read the folder " + folder.string() + ": " + error.message());
  for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) throw CliError("cannot read the folder " + folder.string() + ": " + error.message());
    std::error_code status_error;
    // Only regular files count, so a folder named x.swf is left out; the name test runs first, so
    // other names need no status query.
    if (EndsWithSwf(it->path().filename().string()) && it->is_regular_file(status_error))
      found.push_back(it->path().string());
  }
  return found;
}

std::vector<std::string> ReadList(const fs::path& list) {
  std::ifstream in(list, std::ios::binary);
  if (!in) throw CliError("cannot read the list " + list.string());
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw CliError("cannot read the list " + list.string());
  // A single NUL anywhere switches the whole file to NUL separation, which lets file names that
  // hold newlines through intact.
  const char separator = text.find('\0') != std::string::npos ? '\0' : '\n';
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    // Empty pieces (blank lines, doubled or trailing separators) are skipped; a last piece with no
    // separator is kept because end falls back to the text's size.
    if (end > start) entries.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

// The output folder of a movie at `path` (absolute, normal) when the batch's movies are taken
// from `base`.
fs::path OutputFolderOf(const fs::path& path, const fs::path& base) {
  // Example: /m/a/intro.swf with base /m gives a/intro.swf; with base /n it gives
  // ../m/a/intro.swf, which the loop below marks as outside.
  fs::path relative = path.lexically_relative(base);
  // An empty or "." result means the path is the base itself, which is treated as outside.
  bool inside = !relative.empty() && relative != ".";
  for (const fs::path& part : relative)
    if (part == "..") inside = false;
  // relative_path drops the root, so /x/y.swf becomes _outside/x/y.swf and stays under the output
  // folder.
  if (!inside) return fs::path(kOutsideFolder) / path.relative_path();
  // A first component such as batch-results.jsonl would sit among the batch's own files at the top
  // of the output folder, so such a movie goes under _outside as well.
  if (IsBatchResultsName(relative.begin()->string())) return fs::path(kOutsideFolder) / path.relative_path();
  return relative;
}

}  // namespace

bool IsBatchResultsName(const std::string& name) {
  return name.starts_with("batch-results");
}

std::vector<BatchMovie> ReadBatchMovies(const std::string& list) {
  std::error_code error;
  // Normalizing here means the base derived from this path is also normal, which
  // lexically_relative in OutputFolderOf needs for a plain comparison.
  const fs::path list_path = fs::absolute(list, error).lexically_normal();
  if (error) throw CliError("cannot find " + list + ": " + error.message());
  const bool is_folder = fs::is_directory(list_path, error);
  if (!is_folder && !fs::exists(list_path, error)) throw CliError("no such list or folder: " + list);
  fs::path base = is_folder ? list_path : list_path.parent_path();
  if (base.filename().empty()) base = base.parent_path();  // a trailing slash
  const std::vector<std::string> entries = is_folder ? SearchFolder(list_path) : ReadList(list_path);

  std::set<std::string> paths;
  // Joining an absolute entry yields that entry alone, so absolute list lines ignore the base.
  for (const std::string& entry : entries) paths.insert((base / fs::path(entry)).lexically_normal().string());

  std::vector<BatchMovie> movies;
  std::set<std::string> taken;
  for (const std::string& path : paths) {
    const fs::path folder = OutputFolderOf(path, base);
    std::string chosen = folder.string();
    // Example: if "_outside/x.swf" is already taken, the next candidate is "_outside/x.swf~2",
    // then "~3", until one is free.
    for (int n = 2; taken.count(chosen) != 0; ++n) chosen = folder.string() + "~" + std::to_string(n);
    taken.insert(chosen);
    movies.push_back({path, chosen});
  }
  return movies;
}

}  // namespace gleam::cli

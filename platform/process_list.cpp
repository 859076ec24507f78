/*
 * Builds the process list by walking the numeric entries of a proc root and naming each process's
 * program. It tries the exe link first, then the first command-line word, then comm.
 * AnyProcessNameContains is a plain substring search over that list.
 */
#include "platform/process_list.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace gleam::platform {

namespace fs = std::filesystem;

namespace {

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ProgramFileName(const fs::path& entry) {
  std::error_code error;
  const fs::path exe = fs::read_symlink(entry / "exe", error);
  // FileNameOf keeps the text after the last '/'.
  if (!error && !exe.empty()) return FileNameOf(exe.string());
  // The program link of another user's process cannot be read; its command line can.
  std::ifstream cmdline(entry / "cmdline", std::ios::binary);
  std::string first_word;
  // Command-line words are separated by NUL bytes, so reading up to the first NUL gives the
  // program word. An empty command line falls through to comm.
  if (cmdline && std::getline(cmdline, first_word, '\0') && !first_word.empty())
    return FileNameOf(first_word);
  std::ifstream comm(entry / "comm");
  std::string name;
  if (comm && std::getline(comm, name)) return name;
  return {};
}

}  // namespace

std::vector<ProcessEntry> ListProcesses(const std::string& proc_root) {
  std::vector<ProcessEntry> processes;
  std::error_code error;
  fs::directory_iterator it(proc_root, error);
  // An unreadable root gives an empty list rather than an error.
  if (error) return processes;
  for (const fs::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    pid_t pid = 0;
    const auto [end, parse_error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // The whole name must parse as a number, so entries such as "self" or "12abc" are skipped.
    if (parse_error != std::errc() || end != name.data() + name.size()) continue;
    std::string exe_file = ProgramFileName(entry.path());
    if (exe_file.empty()) continue;  // the process ended while the list was made
    processes.push_back({pid, std::move(exe_file)});
  }
  return processes;
}

bool AnyProcessNameContains(std::string_view part, const std::string& proc_root) {
  for (const ProcessEntry& process : ListProcesses(proc_root)) {
    if (process.exe_file.find(part) != std::string::npos) return true;
  }
  return false;
}

}  // namespace gleam::platform

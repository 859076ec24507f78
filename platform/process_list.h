#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace gleam::platform {

// The running processes, read from /proc (the stand-in for a process snapshot).
struct ProcessEntry {
  pid_t pid = 0;
  // The file name (no folder) of the process's program: from /proc/<pid>/exe when it can
  // be read, else from the first command-line word, else from /proc/<pid>/comm.
  std::string exe_file;
};

// Every process whose /proc entry could be read; processes that end while the list is
// made are left out. `proc_root` is "/proc" except in tests.
std::vector<ProcessEntry> ListProcesses(const std::string& proc_root = "/proc");

// True when any running process's exe_file contains `part` (case-sensitive).
bool AnyProcessNameContains(std::string_view part, const std::string& proc_root = "/proc");

}  // namespace gleam::platform

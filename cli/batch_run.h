#pragma once

#include <csignal>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/child_process.h"

namespace gleam::cli {

// One program run of a batch.
struct BatchJob {
  std::vector<std::string> arguments;  // the program first
  double timeout_seconds = 0;          // 0: no limit
};

// How a job ended.
struct BatchJobEnd {
  ChildEnd end;
  bool timed_out = false;
  double seconds = 0;
  std::string error_tail;  // the end of what it wrote to standard error
};

// Runs `jobs` as child processes, at most `parallel` at a time, in order. A job that runs past
// its limit has its process group killed. Each job's standard output lines go to `on_out_line`
// as they come, and its end to `on_end` (from this thread, one at a time). When `*stop`
// becomes non-zero (set from a signal handler), the running jobs' groups get SIGTERM, then
// SIGKILL after `grace_seconds`; jobs stopped that way are not reported, and no job is
// started after. An exception from a callback kills every running job's group.
void RunBatchJobs(const std::vector<BatchJob>& jobs, int parallel, const volatile std::sig_atomic_t* stop,
                  const std::function<void(std::size_t job, std::string_view line)>& on_out_line,
                  const std::function<void(std::size_t job, const BatchJobEnd& end)>& on_end,
                  double grace_seconds = 5);

}  // namespace gleam::cli

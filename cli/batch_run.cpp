/*
 * Runs child processes for a list of jobs, at most `parallel` at a time, and reports their output
 * lines and their ends. Each pass of the loop checks the stop flag and starts jobs in order up to
 * the limit. It then waits on the children's pipes, no longer than 100 ms or the nearest deadline.
 * After the wait it reads output, kills jobs past their deadline, and reaps ended children,
 * calling on_end for each. A set stop flag hands control to StopAll, which signals the groups and
 * returns without calling on_end for the jobs it stops.
 */
#include "cli/batch_run.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

namespace gleam::cli {

namespace {

using Clock = std::chrono::steady_clock;

// The longest single wait, so the stop flag and child ends are checked at least this often.
constexpr int kLongestPollMs = 100;

struct Running {
  std::size_t job = 0;
  std::unique_ptr<ChildProcess> child;
  Clock::time_point started;
  std::optional<Clock::time_point> deadline;
  // Set once SIGKILL has been sent, so the kill is not repeated and the job reports a timeout when
  // it is reaped.
  bool timed_out = false;
};

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Waits until a pipe has something, a child may have ended, or `milliseconds` passed.
void WaitForActivity(const std::vector<Running>& running, int milliseconds) {
  std::vector<pollfd> fds;
  for (const Running& run : running)
    for (int fd : {run.child->out_fd(), run.child->err_fd()})
      if (fd >= 0) fds.push_back({fd, POLLIN, 0});
  poll(fds.data(), fds.size(), milliseconds);  // EINTR from a stop signal only ends the wait early
}

// Stops every running job: SIGTERM to each group, SIGKILL to those still there after the grace.
void StopAll(std::vector<Running>& running, double grace_seconds) {
  for (Running& run : running) run.child->SignalGroup(SIGTERM);
  const Clock::time_point give_up = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::duration<double>(grace_seconds));
  while (!running.empty() && Clock::now() < give_up) {
    WaitForActivity(running, kLongestPollMs);
    // Output is read and discarded, so a child blocked on a full pipe can still reach its exit.
    for (Running& run : running) run.child->ReadAvailable([](std::string_view) {});
    std::erase_if(running, [](Running& run) { return run.child->TryWait().has_value(); });
  }
  running.clear();  // the rest are killed as they go
}

}  // namespace

void RunBatchJobs(const std::vector<BatchJob>& jobs, int parallel, const volatile std::sig_atomic_t* stop,
                  const std::function<void(std::size_t job, std::string_view line)>& on_out_line,
                  const std::function<void(std::size_t job, const BatchJobEnd& end)>& on_end,
                  double grace_seconds) {
  std::vector<Running> running;
  std::size_t next = 0;
  // A parallel of 0 or less still runs one job at a time.
  parallel = std::max(1, parallel);
  while (next < jobs.size() || !running.empty()) {
    if (stop && *stop) {
      StopAll(running, grace_seconds);
      return;
    }
    while (next < jobs.size() && static_cast<int>(running.size()) < parallel) {
      Running run;
      run.job = next;
      run.started = Clock::now();
      if (jobs[next].timeout_seconds > 0)
        run.deadline = run.started + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(jobs[next].timeout_seconds));
      run.child = std::make_unique<ChildProcess>(jobs[next].arguments);
      running.push_back(std::move(run));
      ++next;
    }

    int wait_ms = kLongestPollMs;
    // duration_cast truncates, so adding 1 ms makes the wait end just after the deadline: 37.4 ms
    // left gives 38; a deadline already past gives 0.
    for (const Running& run : running)
      if (run.deadline && !run.timed_out)
        wait_ms = std::min<int>(
            wait_ms,
            static_cast<int>(std::max<long long>(
                0,
                std::chrono::duration_cast<std::chrono::milliseconds>(*run.deadline - Clock::now()).count() +
                    1)));
    WaitForActivity(running, wait_ms);

    for (Running& run : running) {
      run.child->ReadAvailable([&](std::string_view line) { on_out_line(run.job, line); });
      // SIGKILL goes to the whole process group; the job is reaped on a later pass, once TryWait
      // sees it end.
      if (run.deadline && !run.timed_out && Clock::now() >= *run.deadline) {
        run.timed_out = true;
        run.child->SignalGroup(SIGKILL);
      }
    }
    for (auto it = running.begin(); it != running.end();) {
      std::optional<ChildEnd> end = it->child->TryWait();
      if (!end) {
        ++it;
        continue;
      }
      // A last read after the end picks up lines the child wrote just before it exited.
      it->child->ReadAvailable([&](std::string_view line) { on_out_line(it->job, line); });
      BatchJobEnd job_end;
      job_end.end = *end;
      job_end.timed_out = it->timed_out;
      job_end.seconds = SecondsSince(it->started);
      job_end.error_tail = it->child->error_tail();
      const std::size_t job = it->job;
      // erase returns the next element, which keeps the loop valid; the job index was copied first
      // because the element is gone by the time on_end runs.
      it = running.erase(it);
      on_end(job, job_end);
    }
  }
}

}  // namespace gleam::cli

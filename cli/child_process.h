#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gleam::cli {

// How a child process ended.
struct ChildEnd {
  int exit_status = -1;  // when it exited
  int signal = 0;        // when a signal ended it
};

// A program run as a child in a process group of its own, with the arguments given as they are
// (no shell), standard input from /dev/null, standard output and error to pipes this process
// reads. The child is killed when this process dies, and the group is killed when the object
// goes before the child ended.
class ChildProcess {
 public:
  // `arguments[0]` is the program's path. Throws CliError when it cannot be started.
  explicit ChildProcess(const std::vector<std::string>& arguments);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The pipes still open (-1 for one at its end), for poll.
  int out_fd() const { return out_fd_; }
  int err_fd() const { return err_fd_; }

  // Reads what the pipes hold now without waiting: whole lines of standard output go to
  // `on_out_line`; the last few kilobytes of standard error are kept.
  void ReadAvailable(const std::function<void(std::string_view line)>& on_out_line);
  const std::string& error_tail() const { return err_tail_; }

  // Sends `signal` to the child's whole group.
  void SignalGroup(int signal);
  // The end once the child has ended (reaping it), without waiting.
  std::optional<ChildEnd> TryWait();

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string out_partial_;
  std::string err_tail_;
  std::optional<ChildEnd> end_;
};

}  // namespace gleam::cli

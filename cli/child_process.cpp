/*
 * Starts a program as a child in its own process group and gives the parent non-blocking pipes to
 * its standard output and error. The constructor returns only once exec has succeeded, learnt
 * through a close-on-exec pipe. Afterwards ReadAvailable drains the pipes, TryWait reaps the child
 * without blocking and records its end in end_, and SignalGroup and the destructor signal only
 * while end_ is empty.
 */
#include "cli/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/cli_error.h"

extern char** environ;

namespace gleam::cli {

namespace {

constexpr std::size_t kErrorTailBytes = 4096;

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw CliError("no program to run");
  std::vector<char*> argv;
  for (const std::string& word : arguments) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  int out_pipe[2];
  int err_pipe[2];
  int exec_pipe[2];  // carries errno when exec fails; closed by a successful exec
  if (pipe2(out_pipe, O_CLOEXEC) != 0)
    throw CliError(std::string("cannot make a pipe: ") + std::strerror(errno));
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    throw CliError(std::string("cannot make a pipe: ") + std::strerror(errno));
  }
  if (pipe2(exec_pipe, O_CLOEXEC) != 0) {
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    throw CliError(std::string("cannot make a pipe: ") + std::strerror(errno));
  }
  const int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t parent = getpid();
  sigset_t no_signals;
  sigemptyset(&no_signals);

  pid_ = fork();
  if (pid_ == 0) {
    // Only calls that are safe between fork and exec from here on.
    setpgid(0, 0);
    // If the parent died before prctl took effect, the child already has a new parent and would
    // never get the death signal, so it exits instead.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    // An ignored disposition would survive execve, so these are reset to default.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    sigprocmask(SIG_SETMASK, &no_signals, nullptr);
    if (null_fd >= 0) dup2(null_fd, STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    execve(argv[0], argv.data(), environ);
    const int error = errno;
    (void)!write(exec_pipe[1], &error, sizeof error);
    _exit(127);
  }
  // Saved at once, because the close calls below may change errno before the fork failure is
  // reported.
  const int fork_error = errno;
  if (null_fd >= 0) close(null_fd);
  close(out_pipe[1]);
  close(err_pipe[1]);
  close(exec_pipe[1]);
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
  if (pid_ < 0) {
    close(exec_pipe[0]);
    CloseFd(out_fd_);
    CloseFd(err_fd_);
    throw CliError(std::string("cannot start ") + arguments[0] + ": " + std::strerror(fork_error));
  }
  setpgid(pid_, pid_);  // also here, so the group exists before anyone signals it
  int exec_error = 0;
  ssize_t got;
  // Blocks until the child writes an errno or every write end is closed: the parent's was closed
  // above and the child's closes on a successful exec, so a read of 0 means the program is
  // running.
  do {
    got = read(exec_pipe[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  close(exec_pipe[0]);
  if (got == sizeof exec_error) {
    int status = 0;
    // The failed child is reaped so it does not stay a zombie; the constructor then throws, so the
    // destructor never runs.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    end_ = ChildEnd{127, 0};
    CloseFd(out_fd_);
    CloseFd(err_fd_);
    throw CliError("cannot start " + arguments[0] + ": " + std::strerror(exec_error));
  }
  fcntl(out_fd_, F_SETFL, O_NONBLOCK);
  fcntl(err_fd_, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
  if (!end_) {
    SignalGroup(SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  CloseFd(out_fd_);
  CloseFd(err_fd_);
}

void ChildProcess::ReadAvailable(const std::function<void(std::string_view line)>& on_out_line) {
  char buffer[16384];
  while (out_fd_ >= 0) {
    const ssize_t got = read(out_fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) break;
    // A read of 0 is end of file; any other error also closes the pipe. A last line with no
    // newline is still handed on before out_fd_ becomes -1.
    if (got <= 0) {
      if (!out_partial_.empty()) on_out_line(out_partial_);
      out_partial_.clear();
      CloseFd(out_fd_);
      break;
    }
    out_partial_.append(buffer, static_cast<std::size_t>(got));
    std::size_t start = 0;
    for (std::size_t end; (end = out_partial_.find('\n', start)) != std::string::npos; start = end + 1)
      on_out_line(std::string_view(out_partial_).substr(start, end - start));
    out_partial_.erase(0, start);
  }
  while (err_fd_ >= 0) {
    const ssize_t got = read(err_fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) break;
    if (got <= 0) {
      CloseFd(err_fd_);
      break;
    }
    err_tail_.append(buffer, static_cast<std::size_t>(got));
    // Cut only once it passes 8192 bytes, back to the last 4096, so erasing stays rare; after 9000
    // bytes the first 4904 are dropped.
    if (err_tail_.size() > 2 * kErrorTailBytes) err_tail_.erase(0, err_tail_.size() - kErrorTailBytes);
  }
}

void ChildProcess::SignalGroup(int signal) {
  // The negative pid addresses the whole group; nothing is sent once the child is reaped, since
  // its id may then be reused.
  if (!end_ && pid_ > 0) kill(-pid_, signal);
}

std::optional<ChildEnd> ChildProcess::TryWait() {
  if (end_) return end_;
  int status = 0;
  const pid_t reaped = waitpid(pid_, &status, WNOHANG);
  // Both 0 (still running) and -1 (error) return nullopt and leave end_ empty.
  if (reaped != pid_) return std::nullopt;
  ChildEnd end;
  if (WIFEXITED(status)) end.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  end_ = end;
  return end_;
}

}  // namespace gleam::cli

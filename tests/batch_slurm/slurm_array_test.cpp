// gleamcast-cli batch as a real Slurm array job: munged, slurmctld and slurmd for this one
// machine on 127.0.0.1, configured in a folder of the test's own, four array tasks, and
// batch-report over the four shards' results.

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/cli/cli_fixture.h"

namespace gleam::cli_test {
namespace {

namespace fs = std::filesystem;

// True only when CI is set to exactly "true"; any other value, or no variable at all, counts as a
// local run, where a missing Slurm setup skips the test instead of failing it.
bool InCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

// Wraps a word in single quotes for /bin/sh and turns each inner quote into '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s' and no character inside is read by the shell.
std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Ports nobody listens on now, as the kernel hands them out.
std::vector<int> FreePorts(int count) {
  // Every socket stays open until the loop ends, so the kernel cannot hand the same port out
  // twice; binding the zeroed port asks it for any free one, which getsockname then reads back.
  std::vector<int> sockets;
  std::vector<int> ports;
  for (int i = 0; i < count; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // A failing socket, bind or getsockname call makes the whole result empty, which Start reports
    // as no free ports.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return {};
    sockets.push_back(fd);
    ports.push_back(ntohs(address.sin_port));
  }
  // Once these are closed the ports are free for slurmctld and slurmd to bind; nothing holds them
  // in between.
  for (int fd : sockets) close(fd);
  return ports;
}

// A daemon run in the foreground, its output in a log file, ended with the test (or with
// this process, should it die first).
class Daemon {
 public:
  Daemon(std::vector<std::string> arguments, const std::string& log) {
    // The argv pointers point into `arguments`, the constructor's own copy, so they stay valid
    // through fork and execv.
    std::vector<char*> argv;
    for (std::string& word : arguments) argv.push_back(word.data());
    argv.push_back(nullptr);
    // O_CLOEXEC keeps this descriptor out of the started program, because the copies dup2 makes on
    // stdout and stderr do not carry the flag.
    const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The pid is taken before fork so the child can tell whether it has already been orphaned.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      // The death signal only covers a parent that dies after prctl; if it died between fork and
      // prctl, the child now has another parent and exits at once.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(127);
      dup2(log_fd, STDOUT_FILENO);
      dup2(log_fd, STDERR_FILENO);
      // execv only returns on failure, and 127 then marks a program that could not be started.
      execv(argv[0], argv.data());
      _exit(127);
    }
    if (log_fd >= 0) close(log_fd);
  }
  // Asks for a clean stop with SIGTERM and polls 100 times at 50 ms, five seconds in all, before
  // SIGKILL and a blocking wait; either way the child is reaped.
  ~Daemon() {
    // A failed fork leaves pid_ at -1, so there is nothing to stop.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Daemon(const Daemon&) = delete;
  Daemon& operator=(const Daemon&) = delete;

  // Waits without blocking: 0 means the child still runs, while an ended or unknown child reads as
  // not running.
  bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
};

// One Slurm node with its controller and a munge daemon, everything under `root`.
class SlurmNode {
 public:
  // Only a reference is kept, so the workspace must outlive the node, since the configuration,
  // keys, logs and state of every daemon live in it.
  explicit SlurmNode(const Workspace& space) : space_(space) {}

  // Why the daemons cannot run here, or an empty text.
  static std::string Unavailable() {
    // Root is checked first, then each of the four programs at its fixed path, and the first one
    // missing is named in the message.
    if (geteuid() != 0) return "the Slurm test needs root to start munged, slurmctld and slurmd";
    for (const char* program :
         {"/usr/sbin/munged", "/usr/sbin/slurmctld", "/usr/sbin/slurmd", "/usr/bin/sbatch"})
      if (!fs::exists(program))
        return std::string(program) + " is missing: scripts/install-deps.sh installs slurm-wlm and munge";
    return "";
  }

  // Starts the three daemons and waits for the node to take jobs; false with the logs' ends
  // in `problem` when it does not.
  bool Start(std::string* problem) {
    // The buffer's last byte stays zero, so the name is terminated even when it is cut; the name
    // is then cut at its first dot, and with no dot find gives npos and substr keeps it whole.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string node(host);
    node = node.substr(0, node.find('.'));
    // The first port is for slurmctld and the second for slurmd.
    const std::vector<int> ports = FreePorts(2);
    if (ports.size() != 2) {
      *problem = "no free ports";
      return false;
    }
    for (const char* folder : {"munge", "state", "spool"}) fs::create_directories(space_.path(folder));
    // The folder is owner-only (0700), like the key below (0600).
    fs::permissions(space_.path("munge"), fs::perms::owner_all);
    {
      std::ifstream random("/dev/urandom", std::ios::binary);
      // A fresh 1024-byte random key for each run; only this machine's munged reads it, and both
      // Slurm daemons reach it through its socket.
      std::string key(1024, '\0');
      random.read(key.data(), static_cast<std::streamsize>(key.size()));
      std::ofstream(space_.path("munge/munge.key"), std::ios::binary) << key;
      fs::permissions(space_.path("munge/munge.key"), fs::perms::owner_read | fs::perms::owner_write);
    }
    std::ofstream(conf())
        << "ClusterName=gleamcast\n"
        << "SlurmctldHost=" << node << "(127.0.0.1)\n"
        << "SlurmctldPort=" << ports[0] << "\nSlurmdPort=" << ports[1] << "\n"
        << "SlurmUser=root\nSlurmdUser=root\n"
        << "AuthType=auth/munge\nCredType=cred/munge\n"
        << "AuthInfo=socket=" << space_.path("munge/socket") << "\n"
        << "StateSaveLocation=" << space_.path("state") << "\n"
        << "SlurmdSpoolDir=" << space_.path("spool") << "\n"
        << "SlurmctldPidFile=" << space_.path("slurmctld.pid") << "\n"
        << "SlurmdPidFile=" << space_.path("slurmd.pid") << "\n"
        << "SlurmctldLogFile=" << space_.path("slurmctld.log") << "\n"
        << "SlurmdLogFile=" << space_.path("slurmd.log") << "\n"
        << "ProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\n"
        << "JobAcctGatherType=jobacct_gather/none\nAccountingStorageType=accounting_storage/none\n"
        << "SwitchType=switch/none\nMpiDefault=none\n"
        << "SchedulerType=sched/builtin\nSelectType=select/cons_tres\nSelectTypeParameters=CR_CPU\n"
        << "ReturnToService=2\n"
        << "NodeName=" << node << " NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN\n"
        << "PartitionName=batch Nodes=ALL Default=YES MaxTime=INFINITE State=UP\n";
    munged_ = std::make_unique<Daemon>(
        std::vector<std::string>{
            "/usr/sbin/munged", "--foreground", "--force", "--key-file=" + space_.path("munge/munge.key"),
            "--socket=" + space_.path("munge/socket"), "--pid-file=" + space_.path("munge/munged.pid"),
            "--seed-file=" + space_.path("munge/seed"), "--log-file=" + space_.path("munge/munged.log")},
        space_.path("munged.out"));
    // munged counts as up once its socket file exists, and the Slurm daemons are only started
    // after that because they authenticate through that socket; the wait lasts at most 10 seconds.
    if (!WaitUntil([&] { return fs::exists(space_.path("munge/socket")); }, 10)) {
      *problem = "munged did not start:\n" + Logs();
      return false;
    }
    // -D keeps each daemon in the foreground so Daemon owns its process, and -f points it at this
    // workspace's slurm.conf.
    controller_ =
        std::make_unique<Daemon>(std::vector<std::string>{"/usr/sbin/slurmctld", "-D", "-i", "-f", conf()},
                                 space_.path("slurmctld.out"));
    node_ = std::make_unique<Daemon>(std::vector<std::string>{"/usr/sbin/slurmd", "-D", "-f", conf()},
                                     space_.path("slurmd.out"));
    // The node takes jobs once sinfo, with no header and only the state column, prints idle; this
    // is polled for up to 30 seconds.
    if (!WaitUntil([&] { return Slurm({"sinfo", "-h", "-o", "%T"}).out.starts_with("idle"); }, 30)) {
      *problem = "the Slurm node did not become idle:\n" + Logs();
      return false;
    }
    return true;
  }

  // A Slurm command run against this node.
  CliResult Slurm(std::vector<std::string> arguments) const {
    // The command becomes `timeout 60 /usr/bin/env SLURM_CONF=<conf> <command...>`, so it reads
    // this node's configuration and never runs past a minute.
    arguments.insert(arguments.begin(), {"60", "/usr/bin/env", "SLURM_CONF=" + conf()});
    return space_.Run(arguments, "/usr/bin/timeout");
  }

  // Each log is headed by its name and cut to its last 2000 characters, so a 5000-character log
  // keeps characters 3000 onward.
  std::string Logs() const {
    std::string logs;
    for (const char* log :
         {"munged.out", "munge/munged.log", "slurmctld.out", "slurmctld.log", "slurmd.out", "slurmd.log"}) {
      const std::string text = ReadFile(space_.path(log));
      logs += std::string("--- ") + log + "\n" + text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
    }
    return logs;
  }

 private:
  std::string conf() const { return space_.path("slurm.conf"); }

  // Tries ready() `seconds` × 4 times with 250 ms between tries; for example, 10 seconds gives 40
  // tries.
  static bool WaitUntil(const std::function<bool()>& ready, int seconds) {
    for (int i = 0; i < seconds * 4; ++i) {
      if (ready()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return false;
  }

  // Every path handed to the daemons comes from this workspace.
  const Workspace& space_;
  // Stopped in the reverse order: the node, the controller, then munge.
  std::unique_ptr<Daemon> munged_;
  std::unique_ptr<Daemon> controller_;
  std::unique_ptr<Daemon> node_;
};

// The test's movies: a dozen made by the SWF writer, and the first four corpus fidelity movies
// when the corpus is there.
std::string WriteMovieList(const Workspace& space, int* count) {
  fs::create_directories(space.path("movies"));
  std::string list;
  for (int n = 0; n < 12; ++n) {
    const std::string movie = space.path("movies/clip" + std::to_string(n) + ".swf");
    // The second argument cycles through 2, 3, 4 and 5 over the twelve clips, so clip5 gets 2 + 5
    // % 4 = 3.
    WriteTestMovie(movie, 2 + n % 4);
    list += movie + "\n";
  }
  *count = 12;
  // Corpus movies are only added when GLEAMCAST_CORPUS_DIR names a folder that has a fidelity
  // subfolder.
  if (const char* corpus = std::getenv("GLEAMCAST_CORPUS_DIR");
      corpus && fs::is_directory(fs::path(corpus) / "fidelity")) {
    std::vector<std::string> cases;
    for (const auto& entry : fs::directory_iterator(fs::path(corpus) / "fidelity"))
      if (fs::exists(entry.path() / "movie.swf")) cases.push_back((entry.path() / "movie.swf").string());
    // Sorting before keeping at most four makes the same cases come from a given corpus every
    // time.
    std::sort(cases.begin(), cases.end());
    cases.resize(std::min<std::size_t>(cases.size(), 4));
    for (const std::string& movie : cases) list += movie + "\n";
    *count += static_cast<int>(cases.size());
  }
  // One path per line, the form batch reads a list in.
  std::ofstream(space.path("movies/list.txt")) << list;
  return space.path("movies/list.txt");
}

TEST(SlurmArray, FourTasksConvertTheListAndTheReportSumsThemUp) {
  GLEAMCAST_NEED_CLI();
  // Without root or the programs, the test skips locally but fails under CI, so CI cannot pass by
  // leaving it out.
  if (const std::string why = SlurmNode::Unavailable(); !why.empty()) {
    if (InCi()) FAIL() << why << " (CI must run the Slurm test)";
    GTEST_SKIP() << why;
  }
  // The pid in the workspace name keeps concurrent runs apart.
  Workspace space("slurm_" + std::to_string(getpid()));
  SlurmNode slurm(space);
  std::string problem;
  ASSERT_TRUE(slurm.Start(&problem)) << problem;

  int movies = 0;
  const std::string list = WriteMovieList(space, &movies);
  const std::string out = space.path("out");
  // Every path is quoted for the shell; -j 1 gives each array task one conversion at a time, and
  // -q quiets its output.
  std::ofstream(space.path("convert.sbatch"))
      << "#!/bin/sh\n"
      << "#SBATCH --job-name=gleamcast-batch\n"
      << "exec " << Quoted(CliPath()) << " batch " << Quoted(list) << " -d " << Quoted(out) << " -j 1 -q\n";
  // --array=0-3 makes four tasks with SLURM_ARRAY_TASK_ID 0 to 3, each converting its own shard;
  // --wait holds sbatch until all of them have ended, and %a gives each task its own output file.
  const CliResult submitted =
      slurm.Slurm({"sbatch", "--array=0-3", "--wait", "--output=" + space.path("task-%a.out"),
                   space.path("convert.sbatch")});
  ASSERT_EQ(submitted.status, 0) << submitted.out << submitted.err << slurm.Logs();

  // Task k of 4 writes batch-results-k-of-4.jsonl; when one is missing, that task's output is
  // shown.
  for (int k = 0; k < 4; ++k)
    EXPECT_TRUE(fs::exists(out + "/batch-results-" + std::to_string(k) + "-of-4.jsonl"))
        << k << ": " << ReadFile(space.path("task-" + std::to_string(k) + ".out"));
  const CliResult report = space.Run({"batch-report", out, "--json"});
  EXPECT_EQ(report.status, 0) << report.out << report.err;
  // The report must count all four files and shards, every listed movie converted and none failed
  // or timed out: 12 movies, or 12 + 4 = 16 with the corpus.
  const std::string n = std::to_string(movies);
  for (const std::string& part : std::vector<std::string>{
           "\"results_files\":4,", "\"listed\":" + n + ",", "\"converted\":" + n + ",", "\"failed\":0,",
           "\"timeout\":0,", "\"shards\":4,", "\"shards_without_results\":[]"})
    EXPECT_NE(report.out.find(part), std::string::npos) << part << " in " << report.out;
}

}  // namespace
}  // namespace gleam::cli_test

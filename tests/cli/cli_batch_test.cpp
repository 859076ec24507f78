// gleamcast-cli batch and batch-report over movies made by the SWF writer.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "cli/batch_results.h"
#include "tests/cli/cli_fixture.h"

// Passed to posix_spawn so the background run gets this process's environment.
extern char** environ;

namespace gleam::cli_test {
namespace {

namespace fs = std::filesystem;
using cli::MovieResult;
using cli::ReadResultsFile;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Stands in for the converter in the tests of failing movies: a movie whose name starts with
// "crash" kills it with SIGSEGV, one starting with "hang" sleeps (its pid noted in `pids`);
// every other movie goes to the real converter.
std::string WriteFakeConverter(const Workspace& space) {
  const std::string script = space.path("fake-converter");
  // `for movie; do :; done` leaves the last argument, the movie, in $movie. crash* kills its own
  // shell with SIGSEGV, so the batch sees a death by signal; hang* writes its pid and then execs
  // sleep, which keeps that pid, the one the tests later check has gone.
  std::ofstream(script) << "#!/bin/sh\n"
                           "for movie; do :; done\n"
                           "case \"$(basename \"$movie\")\" in\n"
                           "  crash*) kill -SEGV $$ ;;\n"
                           "  hang*) echo $$ >> '"
                        << space.path("pids") << "'; exec sleep 120 ;;\n"
                        << "esac\n"
                           "exec '"
                        << CliPath() << "' \"$@\"\n";
  // Executable by its owner, the user the tests run as.
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

// A batch run in the background, for stopping it halfway.
class BackgroundRun {
 public:
  BackgroundRun(const Workspace& space, std::vector<std::string> arguments) {
    // The CLI path becomes both the spawned program and argv[0].
    arguments.insert(arguments.begin(), CliPath());
    std::vector<char*> argv;
    for (std::string& word : arguments) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin comes from /dev/null, and stdout and stderr go to .bg_out and .bg_err, emptied on each
    // spawn.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, space.path(".bg_out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, space.path(".bg_err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child gets this process's environment.
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  // A run still going when the object ends is killed and reaped, so no test leaves a batch behind;
  // Wait sets pid_ to -1, so a run already waited for is left alone.
  ~BackgroundRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }
  void Signal(int signal) { kill(pid_, signal); }
  // The wait status.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
};

// Polls `done` every 20 ms for up to a minute.
bool WaitFor(const std::function<bool()>& done) {
  // 3000 polls of 20 ms make the minute.
  for (int i = 0; i < 3000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool ProcessAlive(pid_t pid) {
  // Signal 0 sends nothing; it only checks that the pid still exists.
  return kill(pid, 0) == 0;
}

std::vector<pid_t> ReadPids(const Workspace& space) {
  std::vector<pid_t> pids;
  std::ifstream in(space.path("pids"));
  // One pid per whitespace-separated number; a missing file gives an empty list.
  for (pid_t pid; in >> pid;) pids.push_back(pid);
  return pids;
}

std::vector<MovieResult> MovieLines(const std::string& results_file) {
  return ReadResultsFile(results_file).movies;
}

// Every line of a results file is one whole JSON object.
void ExpectOnlyWholeLines(const std::string& results_file) {
  // Counts newline characters and requires the text to end with one; each line must then read back
  // as a run or movie line, so a cut line or a merged line makes the counts differ.
  const std::string text = ReadFile(results_file);
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_TRUE(text.empty() || text.back() == '\n');
  const auto contents = ReadResultsFile(results_file);
  EXPECT_EQ(contents.runs.size() + contents.movies.size(), lines) << text;
}

// Four shards of 40 movies, ten names in four folders, each shard's number coming another way
// (--shard, Slurm, a Kubernetes indexed Job, GNU parallel): every movie converted exactly
// once, each into its own folder, and the report sums up all four.
TEST(CliBatch, FourShardsCoverFortyMoviesOnceEach) {
  GLEAMCAST_NEED_CLI();
  Workspace space("batch_shards_" + std::to_string(getpid()));
  std::set<std::string> movies;
  for (int folder = 0; folder < 4; ++folder) {
    for (int n = 0; n < 10; ++n) {
      const std::string relative =
          "movies/set" + std::to_string(folder) + "/clip" + std::to_string(n) + ".swf";
      fs::create_directories(fs::path(space.path(relative)).parent_path());
      // The second argument cycles through 2, 3 and 4 with name and folder.
      WriteTestMovie(space.path(relative), 2 + (n + folder) % 3);
      movies.insert(space.path(relative));
    }
  }
  // -j 2 runs two conversions at a time and --every 1 takes every frame; each run puts these after
  // its own prefix.
  const std::vector<std::string> batch = {CliPath(), "batch", "movies", "-d",      "out",
                                          "-j",      "2",     "-q",     "--every", "1"};
  // Prepends environment assignments, which /usr/bin/env applies before starting the CLI, and
  // appends the shard options.
  auto with = [&](std::vector<std::string> before, std::vector<std::string> after) {
    before.insert(before.end(), batch.begin(), batch.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
  };
  // Four ways to reach shards 0 to 3: --shard 0/4; Slurm ID 2 from MIN 1 gives 1; Kubernetes index
  // 2 with a count of 4 gives 2; GNU parallel sequence 4 gives 3.
  const std::vector<std::vector<std::string>> runs = {
      with({}, {"--shard", "0/4"}),
      with({"SLURM_ARRAY_TASK_ID=2", "SLURM_ARRAY_TASK_COUNT=4", "SLURM_ARRAY_TASK_MIN=1"}, {}),
      with({"JOB_COMPLETION_INDEX=2"}, {"--shard-count", "4"}),
      with({"PARALLEL_SEQ=4", "PARALLEL_JOBSLOT=1"}, {"--shard-count=4"}),
  };
  for (const auto& run : runs) {
    const CliResult result = space.Run(run, "/usr/bin/env");
    EXPECT_EQ(result.status, 0) << result.err;
  }

  std::map<std::string, int> converted;
  for (int k = 0; k < 4; ++k) {
    const std::string file = space.path("out/batch-results-" + std::to_string(k) + "-of-4.jsonl");
    const auto lines = MovieLines(file);
    // 40 movies in 4 shards: 10 each.
    EXPECT_EQ(lines.size(), 10u) << file;
    for (const MovieResult& line : lines) {
      EXPECT_EQ(line.status, "ok") << line.path << ": " << line.error;
      ++converted[line.path];
      ASSERT_EQ(line.outputs.size(), 1u);
      // Each GIF sits in its output_folder under out, a folder named after the movie's file, so
      // clip0.swf in set0 and in set1 stay apart.
      const fs::path gif = fs::path(space.path("out")) / line.output_folder / line.outputs[0];
      EXPECT_EQ(gif.parent_path().filename(), fs::path(line.path).filename());
      // The recorded bytes must equal the file's size, and the file must start as a GIF.
      EXPECT_EQ(static_cast<long long>(fs::file_size(gif)), line.bytes);
      EXPECT_EQ(ReadFile(gif.string()).substr(0, 4), "GIF8");
    }
  }
  // Exactly the 40 movies, each converted once.
  EXPECT_EQ(converted.size(), 40u);
  for (const auto& [path, count] : converted) EXPECT_EQ(count, 1) << path;
  for (const std::string& movie : movies) EXPECT_TRUE(converted.count(movie)) << movie;

  const CliResult report = space.Run({"batch-report", "out", "--json"});
  EXPECT_EQ(report.status, 0) << report.out << report.err;
  for (const char* part : {"\"results_files\":4,", "\"listed\":40,", "\"movies\":40,", "\"converted\":40,",
                           "\"failed\":0,", "\"shards_without_results\":[]"})
    EXPECT_TRUE(Contains(report.out, part)) << part << " in " << report.out;
}

// A batch killed halfway, then run again: the movies done before are skipped, the rest are
// converted, and every movie has exactly one "ok" line.
TEST(CliBatch, KilledHalfwayAndRunAgainConvertsEachMovieOnce) {
  GLEAMCAST_NEED_CLI();
  Workspace space("batch_resume_" + std::to_string(getpid()));
  constexpr int kMovies = 12;
  for (int n = 0; n < kMovies; ++n) {
    fs::create_directories(space.path("movies"));
    // Names m00 to m11: two digits, so path order follows n.
    WriteTestMovie(space.path("movies/m" + std::to_string(n / 10) + std::to_string(n % 10) + ".swf"), 8);
  }
  const std::string results = space.path("out/batch-results.jsonl");
  {
    BackgroundRun run(space, {"batch", space.path("movies"), "-d", space.path("out"), "-j", "2", "-q"});
    // Kills the run once at least 4 of the 12 movie lines exist, so some movies are still undone;
    // the ASSERT below makes sure the batch had not already finished.
    ASSERT_TRUE(WaitFor([&] { return MovieLines(results).size() >= kMovies / 3; }));
    run.Signal(SIGKILL);
    // SIGKILL leaves no chance to clean up, so the file may end in a cut line.
    EXPECT_TRUE(WIFSIGNALED(run.Wait()));
  }
  const std::size_t before = MovieLines(results).size();
  ASSERT_LT(before, static_cast<std::size_t>(kMovies)) << "the batch ended before it was killed";
  // Write times of the first run's outputs, to show later that a skipped movie's picture was not
  // rewritten.
  std::map<std::string, fs::file_time_type> first_outputs;
  for (const MovieResult& line : MovieLines(results)) {
    const fs::path gif = fs::path(space.path("out")) / line.output_folder / line.outputs.at(0);
    first_outputs[line.path] = fs::last_write_time(gif);
  }

  // Relative paths this time, naming the same folders as the absolute ones above.
  const CliResult again = space.Run({"batch", "movies", "-d", "out", "-j", "2", "-q"});
  EXPECT_EQ(again.status, 0) << again.err;
  ExpectOnlyWholeLines(results);
  std::map<std::string, int> ok;
  std::map<std::string, int> skipped;
  // After the second run each movie has one ok line, and a movie done in the first run also has
  // one skipped line.
  for (const MovieResult& line : MovieLines(results)) {
    ok[line.path] += line.status == "ok";
    skipped[line.path] += line.status == "skipped";
  }
  EXPECT_EQ(ok.size(), static_cast<std::size_t>(kMovies));
  for (const auto& [path, count] : ok) {
    EXPECT_EQ(count, 1) << path;
    EXPECT_EQ(skipped[path], first_outputs.count(path) ? 1 : 0) << path;
  }
  for (const MovieResult& line : MovieLines(results)) {
    if (line.status != "skipped") continue;
    const fs::path gif = fs::path(space.path("out")) / line.output_folder / line.outputs.at(0);
    EXPECT_EQ(fs::last_write_time(gif), first_outputs[line.path]) << line.path << " was converted again";
  }

  // A third run has nothing left to do; a deleted picture makes its movie run again.
  const auto lines = MovieLines(results);
  fs::remove(fs::path(space.path("out")) / lines.back().output_folder / lines.back().outputs.at(0));
  // Without -q, --progress=json prints one line per movie on stdout, 12 in all.
  const CliResult third = space.Run({"batch", "movies", "-d", "out", "--progress=json"});
  EXPECT_EQ(third.status, 0) << third.err;
  std::size_t progress_lines = 0;
  for (char c : third.out) progress_lines += c == '\n';
  EXPECT_EQ(progress_lines, static_cast<std::size_t>(kMovies)) << third.out;
  // Each run after the first adds a line for every movie: 12 from the second and 12 from the
  // third, on top of the lines written before the kill.
  EXPECT_EQ(ReadResultsFile(results).movies.size(), before + 2 * kMovies);
  EXPECT_EQ(MovieLines(results).back().status, "ok");
  // The first movie to finish was skipped, done 1 of 12.
  EXPECT_TRUE(Contains(third.out, "\"status\":\"skipped\",\"done\":1,\"total\":12")) << third.out;
}

// A converter that crashes and one that runs past the limit are recorded; the others go on.
TEST(CliBatch, CrashesAndTimeoutsAreRecordedAndTheRestGoOn) {
  GLEAMCAST_NEED_CLI();
  Workspace space("batch_failures_" + std::to_string(getpid()));
  fs::create_directories(space.path("movies"));
  for (const char* name : {"a.swf", "crash.swf", "hang.swf", "z.swf"})
    WriteTestMovie(space.path("movies/") + name, 3);
  // A text file under a movie name, which fails inside the real converter.
  std::ofstream(space.path("movies/broken.swf")) << "not a movie";
  const std::string converter = WriteFakeConverter(space);

  // --timeout 8 stops hang.swf after 8 s, and --converter makes the batch run the fake script in
  // place of the CLI.
  const CliResult run = space.Run(
      {"batch", "movies", "-d", "out", "-j", "2", "--timeout", "8", "-q", "--converter", converter});
  // Any failed or timed-out movie makes the batch exit with 1.
  EXPECT_EQ(run.status, 1) << run.err;
  std::map<std::string, MovieResult> by_name;
  for (const MovieResult& line : MovieLines(space.path("out/batch-results.jsonl")))
    by_name[fs::path(line.path).filename().string()] = line;
  ASSERT_EQ(by_name.size(), 5u);
  EXPECT_EQ(by_name["a.swf"].status, "ok") << by_name["a.swf"].error;
  EXPECT_EQ(by_name["z.swf"].status, "ok") << by_name["z.swf"].error;
  EXPECT_EQ(by_name["a.swf"].pictures, 2);
  EXPECT_EQ(by_name["crash.swf"].status, "failed");
  EXPECT_EQ(by_name["crash.swf"].error, "the converter crashed (Segmentation fault)");
  EXPECT_EQ(by_name["hang.swf"].status, "timeout");
  EXPECT_EQ(by_name["hang.swf"].error, "stopped after the time limit of 8 s");
  // At least the 8 s limit and well under the sleep's 120 s, so the sleep was stopped, not waited
  // out.
  EXPECT_GE(by_name["hang.swf"].seconds, 8);
  EXPECT_LT(by_name["hang.swf"].seconds, 30);
  EXPECT_EQ(by_name["broken.swf"].status, "failed");
  EXPECT_TRUE(Contains(by_name["broken.swf"].error, "not an SWF movie")) << by_name["broken.swf"].error;
  for (pid_t pid : ReadPids(space)) EXPECT_FALSE(ProcessAlive(pid)) << "the hung converter is still running";

  // The plain report also exits with 1; the broken movie's message shows with MOVIE in place of
  // its path.
  const CliResult report = space.Run({"batch-report", "out"});
  EXPECT_EQ(report.status, 1);
  for (const char* part : {"Converted:     2", "Failed:        2", "Timed out:     1",
                           "1  the converter crashed (Segmentation fault)", "1  stopped after the time limit",
                           "1  MOVIE: not an SWF movie"})
    EXPECT_TRUE(Contains(report.out, part)) << part << " in " << report.out;
}

// SIGTERM or Ctrl-C stops the running conversions and leaves whole lines only; the stopped
// movies are left for the next run.
TEST(CliBatch, InterruptStopsTheConvertersAndKeepsTheResultsWhole) {
  GLEAMCAST_NEED_CLI();
  Workspace space("batch_interrupt_" + std::to_string(getpid()));
  fs::create_directories(space.path("movies"));
  for (const char* name : {"a.swf", "hang1.swf", "hang2.swf", "hang3.swf"})
    WriteTestMovie(space.path("movies/") + name, 2);
  const std::string converter = WriteFakeConverter(space);
  // Both signals are tried in turn on the same workspace; pids is removed first so only this
  // round's hung converters count.
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    fs::remove(space.path("pids"));
    BackgroundRun run(space, {"batch", space.path("movies"), "-d", space.path("out"), "-j", "2",
                              "--converter", converter, "--progress=none"});
    // Sorted, a.swf comes first and the hang movies after it, so two pids mean both of the -j 2
    // slots hold a sleeping converter.
    ASSERT_TRUE(WaitFor([&] { return ReadPids(space).size() >= 2; }));
    run.Signal(signal);
    const int status = run.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    // A normal exit with status 1, not a death by the signal: the batch handles it and ends on its
    // own.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(Contains(ReadFile(space.path(".bg_err")), "movies are left for the next run"));
    for (pid_t pid : ReadPids(space)) EXPECT_FALSE(ProcessAlive(pid)) << "a converter outlived its batch";
    ExpectOnlyWholeLines(space.path("out/batch-results.jsonl"));
    // Stopped conversions write no failed or timeout line; skipped appears in the second round,
    // for a.swf, converted in the first.
    for (const MovieResult& line : MovieLines(space.path("out/batch-results.jsonl")))
      EXPECT_TRUE(line.status == "ok" || line.status == "skipped") << line.path << ": " << line.status;
  }
}

// What a list line holds is a path and nothing else: dashes, spaces, quotes, shell words and
// newlines (in a NUL-separated list) reach the converter as they are.
TEST(CliBatch, AwkwardNamesAreOnlyNames) {
  GLEAMCAST_NEED_CLI();
  Workspace space("batch_names_" + std::to_string(getpid()));
  fs::create_directories(space.path("movies"));
  fs::create_directories(space.path("elsewhere"));
  // Names that look like options, hold spaces, or would run a command if a shell read them.
  const std::vector<std::string> names = {"-y.swf", "--help.swf", "two words.swf", "it's $(touch pwned).swf",
                                          "new\nline.swf"};
  std::string list;
  for (const std::string& name : names) {
    WriteTestMovie(space.path("movies/") + name, 2);
    // NUL-separated, so the name with a newline stays whole.
    list += name + '\0';
  }
  WriteTestMovie(space.path("elsewhere/far.swf"), 2);
  // A relative line that leaves the list's folder.
  list += std::string("../elsewhere/far.swf") + '\0';
  std::ofstream(space.path("movies/list"), std::ios::binary) << list;

  const CliResult run = space.Run({"batch", "movies/list", "-d", "out", "-j", "2", "-q"});
  EXPECT_EQ(run.status, 0) << run.err;
  for (const std::string& name : names) {
    // Each output is stem.gif inside a folder named after the movie: two words.swf gives out/two
    // words.swf/two words.gif.
    const std::string stem = name.substr(0, name.size() - 4);
    EXPECT_TRUE(fs::exists(space.path("out/") + name + "/" + stem + ".gif")) << name;
  }
  // far.swf's folder is _outside followed by its absolute path.
  EXPECT_TRUE(fs::exists(space.path("out/_outside") + space.path("elsewhere/far.swf") + "/far.gif"));
  // No pwned file, either in the working folder or beside the list, means no name was run by a
  // shell.
  EXPECT_FALSE(fs::exists(space.path("pwned")));
  EXPECT_FALSE(fs::exists(space.path("movies/pwned")));
}

TEST(CliBatch, WrongCommandLinesAreRefused) {
  GLEAMCAST_NEED_CLI();
  Workspace space("batch_usage_" + std::to_string(getpid()));
  WriteTestMovie(space.path("m.swf"), 2);
  std::ofstream(space.path("list")) << "m.swf\n";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* message;
  };
  // Usage mistakes exit with 2; a missing input and an empty report exit with 1.
  const std::vector<Case> cases = {
      {{"batch", "list"}, 2, "batch needs an output folder: -d OUTDIR"},
      {{"batch", "-d", "out"}, 2, "batch needs exactly one LIST"},
      {{"batch", "list", "-d", "out", "--shard", "4/4"},
       2,
       "the shard from --shard must be from 0 to 3, not 4"},
      {{"batch", "list", "-d", "out", "--shard-count", "3"}, 2, "--shard-count needs the shard's number"},
      {{"batch", "list", "-d", "out", "--open"}, 2, "unknown option --open"},
      {{"batch", "list", "-d", "out", "-j", "0"}, 2, "option --jobs needs a whole number from 1 to 256"},
      {{"batch", "nothing-here", "-d", "out"}, 1, "no such list or folder: nothing-here"},
      {{"batch-report", "."}, 1, "no batch results in ."},
  };
  for (const Case& c : cases) {
    const CliResult result = space.Run(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments.back() << ": " << result.err;
    EXPECT_TRUE(Contains(result.err, c.message)) << result.err;
  }
  // The convert options reach every movie's conversion.
  const CliResult stills = space.Run({"batch", "list", "-d", "out", "-f", "png", "--size=24x18", "-q"});
  EXPECT_EQ(stills.status, 0) << stills.err;
  // The PNG from frame 0 is written to m.swf/m0.png.
  const std::string png = ReadFile(space.path("out/m.swf/m0.png"));
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x18\0\0\0\x12", 8));  // IHDR: 24 x 18
}

}  // namespace
}  // namespace gleam::cli_test

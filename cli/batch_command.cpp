/*
 * Runs the batch command, one converter process per movie, across shards and repeated runs. It
 * gathers its own options and most of convert's, reads the movie list and takes this shard. It
 * then appends a start line and one result line per movie to the shard's results file. Movies
 * whose earlier result still has all its files are recorded as skipped first. The rest become jobs
 * for RunBatchJobs: each job's output lines fill a ConversionSeen, and each job's end becomes a
 * MovieResult through ResultOfJob. A summary and the exit status close the run.
 */
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/arguments.h"
#include "cli/batch_movies.h"
#include "cli/batch_progress.h"
#include "cli/batch_results.h"
#include "cli/batch_run.h"
#include "cli/batch_shard.h"
#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/convert_options.h"
#include "cli/interrupt.h"
#include "cli/json_reading.h"

namespace gleam::cli {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBatchHelp =
    "Usage: gleamcast-cli batch LIST -d OUTDIR [options] [convert options]\n"
    "\n"
    "Converts many movies, each in a process of its own, with the options of 'convert'.\n"
    "LIST is a folder (searched for .swf files in all its subfolders) or a text file of\n"
    "movie paths, one a line (relative paths are taken from the list's folder; a list\n"
    "written by 'find -print0' works too). Movie a/intro.swf of LIST's folder is converted\n"
    "into OUTDIR/a/intro.swf/; a movie outside that folder goes under OUTDIR/_outside/.\n"
    "\n"
    "Each movie's result is appended to OUTDIR/batch-results.jsonl (one JSON line: path,\n"
    "status ok/failed/timeout/skipped, pictures, bytes, seconds, error) as it ends. Run the\n"
    "same command again to go on: movies already converted, whose files are all still\n"
    "there, are skipped; the others are converted again.\n"
    "\n"
    "Options:\n"
    "  -d, --output-dir OUTDIR  where everything goes (created when missing)\n"
    "  -j, --jobs N             movies converted at once (1..256); default: the cores this\n"
    "                           process may use\n"
    "      --timeout SECONDS    stop a movie's conversion after this long and record it as\n"
    "                           \"timeout\"; default: no limit\n"
    "      --shard K/N          take only every N-th movie of the sorted list, from the K-th\n"
    "                           (0 <= K < N); results go to batch-results-K-of-N.jsonl\n"
    "      --shard-count N      the number of shards when the shard's number comes from a\n"
    "                           Kubernetes indexed Job (JOB_COMPLETION_INDEX) or GNU parallel\n"
    "                           (PARALLEL_SEQ). In a Slurm array job the shard comes from\n"
    "                           SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT by itself.\n"
    "      --progress STYLE     bar (default on a terminal), json (one line per movie on\n"
    "                           standard output), none\n"
    "  -q, --quiet              no progress and no summary\n"
    "  -h, --help               this text\n"
    "\n"
    "Every option of 'gleamcast-cli convert' but --output-dir, --open, --no-clobber,\n"
    "--verbose and --progress is passed on to each movie's conversion; existing files in a\n"
    "movie's own output folder are replaced.\n"
    "\n"
    "Exit status: 0 when every movie of this run is converted or skipped, 1 when some failed,\n"
    "timed out or the run was interrupted, 2 for a wrong command line.\n"
    "'gleamcast-cli batch-report OUTDIR' sums up the results of all shards and runs.\n"
    "\n"
    "Examples:\n"
    "  gleamcast-cli batch movies/ -d gifs --size 320x240 --timeout 600\n"
    "  gleamcast-cli batch list.txt -d stills -f png --every 10 --shard 2/8\n";

// Options of `batch` itself; the same names in convert's table belong to batch here.
const std::vector<OptionSpec> kBatchOwnOptions = {
    {"output-dir", 'd', true}, {"jobs", 'j', true},   {"timeout", 0, true},  {"shard", 0, true},
    {"shard-count", 0, true},  {"progress", 0, true}, {"quiet", 'q', false}, {"help", 'h', false},
    {"converter", 0, true},  // tests only: the program run for each movie instead of this one
};

// Convert's options that make no sense for a batch.
const std::set<std::string> kNotForBatch = {"output-dir", "open",  "no-clobber", "verbose",
                                            "progress",   "quiet", "help"};

// Matches on the long name or on a shared short letter, so a convert option that uses a letter
// batch claims is dropped as well as a same-named one.
bool IsBatchOwn(const OptionSpec& option) {
  for (const OptionSpec& own : kBatchOwnOptions)
    if (own.name == option.name || (own.short_name != 0 && own.short_name == option.short_name)) return true;
  return false;
}

// Batch's own options come first, then every convert option that is neither excluded nor clashing
// with them, so no name or letter appears in both groups.
std::vector<OptionSpec> BatchOptions() {
  std::vector<OptionSpec> specs = kBatchOwnOptions;
  for (const OptionSpec& option : ConvertOptionSpecs())
    if (!kNotForBatch.count(option.name) && !IsBatchOwn(option)) specs.push_back(option);
  return specs;
}

// Convert's options as given, each as one word ("--name=value"), so no value is read as an option.
std::vector<std::string> ForwardedOptions(const Arguments& args) {
  std::vector<std::string> words;
  for (const OptionSpec& option : ConvertOptionSpecs()) {
    // "yes" is left out because every job gets --yes added anyway. Flags go on as "--name" and
    // values as "--name=value", in the order of convert's table rather than of the command line.
    if (kNotForBatch.count(option.name) || IsBatchOwn(option) || option.name == "yes" ||
        !args.Has(option.name))
      continue;
    words.push_back("--" + option.name + (option.takes_value ? "=" + *args.Value(option.name) : ""));
  }
  return words;
}

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Counts the CPUs in this process's affinity mask, e.g. 4 when a 16-core machine limits it to 4.
  // If that call fails or finds none, the hardware count is used, at least 1, since
  // hardware_concurrency may return 0.
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

std::string ThisProgram() {
  std::error_code error;
  // Reads the /proc/self/exe link, a Linux path; the result is run as each job's converter unless
  // --converter is given.
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) throw CliError("cannot find this program's own path: " + error.message());
  return self.string();
}

// The converter's last error line, without the program's name before it.
std::string ErrorFromTail(const std::string& tail) {
  std::string last_any;
  std::string last_error;
  std::size_t start = 0;
  // Keeps the last non-empty line and, separately, the last line starting "gleamcast-cli: ", which
  // wins with that prefix cut off. For the lines "warn", "gleamcast-cli: cannot read a.swf", "bye"
  // the result is "cannot read a.swf". Without such a line it would be "bye", and an empty tail
  // gives an empty string.
  while (start < tail.size()) {
    std::size_t end = tail.find('\n', start);
    if (end == std::string::npos) end = tail.size();
    const std::string line = tail.substr(start, end - start);
    if (!line.empty()) last_any = line;
    if (line.starts_with("gleamcast-cli: ")) last_error = line.substr(std::strlen("gleamcast-cli: "));
    start = end + 1;
  }
  return last_error.empty() ? last_any : last_error;
}

// What one movie's conversion reported picture by picture on its standard output.
struct ConversionSeen {
  long long pictures = 0;
  std::vector<std::string> outputs;  // in order, each once
};

void NotePictureLine(std::string_view line, const fs::path& folder, ConversionSeen& seen) {
  // A line is ignored if it is not a flat JSON object, if its result is neither "written" nor
  // "added", or if it names no file.
  auto object = ParseFlatJsonObject(line);
  if (!object) return;
  const std::string result = JsonText(*object, "result").value_or("");
  const std::optional<std::string> file = JsonText(*object, "file");
  if ((result != "written" && result != "added") || !file) return;
  // pictures grows on every such line, but each file is listed once: ten pictures added to one
  // file give pictures 10 and one output.
  ++seen.pictures;
  const std::string name = fs::path(*file).lexically_relative(folder).string();
  if (std::find(seen.outputs.begin(), seen.outputs.end(), name) == seen.outputs.end())
    seen.outputs.push_back(name);
}

MovieResult ResultOfJob(const BatchMovie& movie, const BatchJobEnd& end, const ConversionSeen& seen,
                        const fs::path& outdir, double timeout) {
  MovieResult result;
  result.path = movie.path;
  result.output_folder = movie.output_folder;
  result.seconds = end.seconds;
  result.pictures = seen.pictures;
  result.outputs = seen.outputs;
  std::string missing;
  // Sums the sizes of the files that exist and remembers the first listed one that does not.
  for (const std::string& name : seen.outputs) {
    std::error_code error;
    const auto size = fs::file_size(outdir / movie.output_folder / name, error);
    if (!error) result.bytes += static_cast<long long>(size);
    if (error && missing.empty()) missing = name;
  }
  // The first matching case decides: timeout, then a signal, then a non-zero exit, then no file
  // written, then a file missing. Only a clean exit with every file present is "ok".
  if (end.timed_out) {
    result.status = "timeout";
    char text[80];
    std::snprintf(text, sizeof text, "stopped after the time limit of %g s", timeout);
    result.error = text;
  } else if (end.end.signal != 0) {
    result.status = "failed";
    result.error = std::string("the converter crashed (") + strsignal(end.end.signal) + ")";
  } else if (end.end.exit_status != 0) {
    result.status = "failed";
    result.error = ErrorFromTail(end.error_tail);
    if (result.error.empty())
      result.error = "the converter ended with status " + std::to_string(end.end.exit_status);
  } else if (result.outputs.empty()) {
    result.status = "failed";
    result.error = "the converter wrote no file";
  } else if (!missing.empty()) {
    result.status = "failed";
    result.error = "the converter named " + missing + " as written, but it is not there";
  } else {
    result.status = "ok";
  }
  result.finished = UtcNow();
  return result;
}

// Set by the callback given to InterruptScope and read through the pointer handed to RunBatchJobs;
// volatile sig_atomic_t is the type a signal handler may write.
volatile std::sig_atomic_t stop_requested = 0;

}  // namespace

int BatchCommand(const std::vector<std::string>& words) {
  // Every option, --jobs, --timeout and the shard values included, is checked before any list is
  // read or folder made, so a bad command line leaves OUTDIR untouched.
  Arguments args(words, BatchOptions());
  if (args.Has("help")) {
    std::fputs(kBatchHelp, stdout);
    return kExitOk;
  }
  if (args.positional().size() != 1)
    throw UsageError("batch needs exactly one LIST (a folder or a list file)");
  const std::optional<std::string> outdir_text = args.Value("output-dir");
  if (!outdir_text || outdir_text->empty()) throw UsageError("batch needs an output folder: -d OUTDIR");
  // Without --jobs, the usable core count. value_or's argument is always evaluated, so UsableCores
  // runs regardless, and likewise ThisProgram below runs, and can throw, even when --converter is
  // given.
  const int jobs = static_cast<int>(args.Integer("jobs", 1, 256).value_or(UsableCores()));
  // A missing --timeout gives 0, which is handed to every job as its timeout.
  const double timeout = args.Number("timeout", 0, 1e7).value_or(0);
  const BatchShard shard =
      ChooseBatchShard(args.Value("shard"), args.Integer("shard-count", 1, 1000000), ProcessEnvironment);
  const ProgressStyle style = ChooseProgressStyle(args);
  const std::vector<std::string> forwarded = ForwardedOptions(args);
  const std::string converter = args.Value("converter").value_or(ThisProgram());

  const std::vector<BatchMovie> listed = ReadBatchMovies(args.positional()[0]);
  const std::vector<BatchMovie> movies = TakeShard(listed, shard);
  std::error_code error;
  // Made absolute and normalised, so every job's --output-dir and every file check use one
  // spelling of the folder.
  const fs::path outdir = fs::absolute(*outdir_text, error).lexically_normal();
  fs::create_directories(outdir, error);
  if (error || !fs::is_directory(outdir)) throw CliError("cannot make the output folder " + outdir.string());

  // Earlier results, keyed by movie path, decide which movies are skipped.
  const std::map<std::string, MovieResult> earlier = LatestResults(outdir);
  ResultsAppender results(outdir / ResultsFileName(shard));
  results.Append(RunStartLine({shard.index, shard.count, static_cast<long long>(movies.size()),
                               static_cast<long long>(listed.size()), UtcNow()}));

  BatchProgress progress(style, movies.size());
  std::map<std::string, long long> counts;
  // Every ended movie, skipped or converted, passes through here, so the results file, the counts
  // and the progress display stay in step.
  auto record = [&](const MovieResult& result) {
    results.Append(ResultLine(result));
    ++counts[result.status];
    progress.MovieEnded(result);
  };

  std::vector<BatchMovie> to_convert;
  for (const BatchMovie& movie : movies) {
    auto found = earlier.find(movie.path);
    // A skip needs the same path, the same output folder and every earlier output still on disk.
    // Otherwise the movie is converted again, even if it succeeded before.
    if (found != earlier.end() && found->second.output_folder == movie.output_folder &&
        OutputsStillThere(found->second, outdir)) {
      // The earlier pictures, bytes and outputs are kept; the time and error are cleared and
      // finished is stamped now.
      MovieResult skipped = found->second;
      skipped.status = "skipped";
      skipped.seconds = 0;
      skipped.error.clear();
      skipped.finished = UtcNow();
      record(skipped);
    } else {
      to_convert.push_back(movie);
    }
  }

  std::vector<BatchJob> batch_jobs;
  for (const BatchMovie& movie : to_convert) {
    const fs::path folder = outdir / movie.output_folder;
    fs::create_directories(folder, error);
    BatchJob job;
    job.arguments = {converter, "convert"};
    job.arguments.insert(job.arguments.end(), forwarded.begin(), forwarded.end());
    // The job's own options follow the forwarded ones. "--" makes the movie path positional even
    // when it starts with "-", and --progress=json asks for the JSON lines that NotePictureLine
    // parses.
    job.arguments.insert(job.arguments.end(),
                         {"--output-dir=" + folder.string(), "--yes", "--progress=json", "--", movie.path});
    job.timeout_seconds = timeout;
    batch_jobs.push_back(std::move(job));
  }
  // A job index k in the callbacks indexes to_convert, batch_jobs and seen alike, since all three
  // are built in the same order.
  std::vector<ConversionSeen> seen(to_convert.size());

  // Cleared before each run, so a flag left from an earlier call cannot stop this one at once.
  stop_requested = 0;
  {
    InterruptScope interrupt([] { stop_requested = 1; });
    RunBatchJobs(
        batch_jobs, jobs, &stop_requested,
        [&](std::size_t job, std::string_view line) {
          NotePictureLine(line, outdir / to_convert[job].output_folder, seen[job]);
        },
        [&](std::size_t job, const BatchJobEnd& end) {
          record(ResultOfJob(to_convert[job], end, seen[job], outdir, timeout));
        });
  }
  progress.Finish();

  long long ended = 0;
  for (const auto& [status, count] : counts) ended += count;
  const long long failed = counts["failed"] + counts["timeout"];
  // ended counts every recorded result, skipped ones included, and fewer than the shard's movies
  // means the run was cut short. For example, 10 movies with 7 ok, 2 skipped and 1 timeout end 10
  // of 10 but still exit 1, since failed includes timeouts.
  const bool interrupted = ended < static_cast<long long>(movies.size());
  if (!args.Has("quiet")) {
    std::fprintf(
        stderr,
        "%lld of %zu movies: %lld converted, %lld skipped (done before), %lld failed, %lld timed out%s\n",
        ended, movies.size(), counts["ok"], counts["skipped"], counts["failed"], counts["timeout"],
        shard.count > 1 ? (" (shard " + std::to_string(shard.index) + "/" + std::to_string(shard.count) +
                           " from " + shard.source + ")")
                              .c_str()
                        : "");
    if (interrupted)
      std::fprintf(stderr,
                   "gleamcast-cli: stopped; %lld movies are left for the next run of the same command\n",
                   static_cast<long long>(movies.size()) - ended);
  }
  return failed == 0 && !interrupted ? kExitOk : kExitFailure;
}

}  // namespace gleam::cli

/*
 * Implements the batch-report command, which merges every results file in OUTDIR into one summary
 * printed as text or as a single JSON object. Summarize walks the files in name order and takes
 * the listed and shard counts from the latest run start. It also records which shard and count
 * pairs have run. It then folds the latest result of each movie into status counts, totals and
 * failure causes. BatchReportCommand checks the arguments and that results files exist, prints the
 * summary, and derives the exit status from it.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/batch_results.h"
#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/progress_meter.h"

namespace gleam::cli {

namespace fs = std::filesystem;

namespace {

constexpr const char* kReportHelp =
    "Usage: gleamcast-cli batch-report OUTDIR [--json]\n"
    "\n"
    "Sums up the results files a batch left in OUTDIR (one per shard, and every run of\n"
    "each): the latest result of every movie, counts by status, the failures grouped by\n"
    "cause, pictures, bytes and time. Shards that wrote nothing yet are named.\n"
    "\n"
    "  --json     one JSON object on standard output instead of text\n"
    "  -h, --help this text\n"
    "\n"
    "Exit status: 0 when every movie listed is converted, 1 otherwise (failures, movies or\n"
    "shards without a result), 2 for a wrong command line.\n";

const std::vector<OptionSpec> kReportOptions = {{"json", 0, false}, {"help", 'h', false}};

// A failure's cause: its message with the movie's path and the numbers taken out, so the same
// fault in many movies is counted once.
std::string CauseOf(const MovieResult& result) {
  // Timeouts share one cause whatever their message says.
  if (result.status == "timeout") return "stopped after the time limit";
  std::string text = result.error;
  // Every occurrence of the movie's path is replaced; an empty path would match at position 0
  // forever, so it is not searched for.
  for (std::size_t at; !result.path.empty() && (at = text.find(result.path)) != std::string::npos;)
    text.replace(at, result.path.size(), "MOVIE");
  std::string cause;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(text[i]))) {
      while (i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) ++i;
      cause += 'N';
    } else {
      cause += text[i];
    }
  }
  // A failure with empty error text still gets a cause to be counted under.
  return cause.empty() ? "no message" : cause;
}

std::string Bytes(long long bytes) {
  char text[40];
  // Below 1 MiB the size is shown in KiB: 1536 gives "1.5 KiB", 3145728 gives "3.0 MiB".
  if (bytes < 1024 * 1024) {
    std::snprintf(text, sizeof text, "%.1f KiB", bytes / 1024.0);
  } else {
    std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024.0 * 1024.0));
  }
  return text;
}

struct Summary {
  std::size_t files = 0;
  long long listed = 0;  // movies in the list, from the runs' first lines
  long long shards = 1;  // the shard count of the latest run
  // Shard indexes from 0 to shards-1 for which no run start with that index and the current shard
  // count was seen.
  std::vector<long long> missing_shards;
  std::map<std::string, long long> counts;  // by the latest status
  long long pictures = 0;
  long long bytes = 0;
  double seconds = 0;       // conversion time added over every run of every movie
  double wall_seconds = 0;  // from the first run's start to the last movie's end
  std::vector<std::pair<std::string, long long>> causes;  // most movies first
  // Latest results that failed or timed out, in path order because they come from a map.
  std::vector<MovieResult> failures;
};

Summary Summarize(const fs::path& outdir) {
  Summary summary;
  const std::vector<fs::path> files = FindResultsFiles(outdir);
  summary.files = files.size();
  std::map<std::string, MovieResult> latest;
  // Keyed on index and count together, so runs under an older shard count cannot hide a missing
  // shard of the current one.
  std::set<std::pair<long long, long long>> shards_seen;
  std::string first_start;
  std::string latest_start;
  for (const fs::path& file : files) {
    ResultsFileContents contents = ReadResultsFile(file);
    for (const RunStart& run : contents.runs) {
      // Start times are compared as text, which orders them because they share one fixed form.
      if (first_start.empty() || run.started < first_start) first_start = run.started;
      // Using >= lets a file later in name order win a tie for the latest start.
      if (latest_start.empty() || run.started >= latest_start) {
        latest_start = run.started;
        summary.shards = run.shards;
        summary.listed = run.listed;
      }
    }
    for (const RunStart& run : contents.runs) shards_seen.insert({run.shard, run.shards});
    for (MovieResult& movie : contents.movies) {
      // Seconds are added for every line, not only the latest, so each attempt at a retried movie
      // is counted.
      summary.seconds += movie.seconds;
      auto found = latest.find(movie.path);
      // Using <= keeps the later line on equal finish times, the same rule as LatestResults.
      if (found == latest.end() || found->second.finished <= movie.finished)
        latest[movie.path] = std::move(movie);
    }
  }
  // Example: the latest run says 4 shards and only (0,4) and (2,4) were seen, so shards 1 and 3
  // are listed as missing.
  for (long long k = 0; k < summary.shards; ++k)
    if (!shards_seen.count({k, summary.shards})) summary.missing_shards.push_back(k);

  std::map<std::string, long long> causes;
  std::string last_end;
  // Each path appears once here, so counts and totals reflect one result per movie.
  for (const auto& [path, result] : latest) {
    ++summary.counts[result.status];
    summary.pictures += result.pictures;
    summary.bytes += result.bytes;
    if (result.finished > last_end) last_end = result.finished;
    if (result.status == "failed" || result.status == "timeout") {
      ++causes[CauseOf(result)];
      summary.failures.push_back(result);
    }
  }
  if (!first_start.empty() && !last_end.empty())
    summary.wall_seconds = std::max(0.0, UtcSeconds(last_end) - UtcSeconds(first_start));
  summary.causes.assign(causes.begin(), causes.end());
  // The stable sort keeps causes with equal counts in the map's alphabetical order.
  std::stable_sort(summary.causes.begin(), summary.causes.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  return summary;
}

// Number of movies with a result, summed over all statuses.
long long Recorded(const Summary& summary) {
  long long recorded = 0;
  for (const auto& [status, count] : summary.counts) recorded += count;
  return recorded;
}

void PrintJson(const Summary& summary) {
  auto count = [&](const char* status) {
    auto found = summary.counts.find(status);
    return found == summary.counts.end() ? 0LL : found->second;
  };
  std::string missing;
  for (long long k : summary.missing_shards) missing += (missing.empty() ? "" : ",") + std::to_string(k);
  std::string causes;
  for (const auto& [cause, movies] : summary.causes)
    causes += (causes.empty() ? "" : ",") + std::string("{\"cause\":") + JsonString(cause) +
              ",\"movies\":" + std::to_string(movies) + "}";
  std::string failures;
  for (const MovieResult& failure : summary.failures)
    failures += (failures.empty() ? "" : ",") + std::string("{\"path\":") + JsonString(failure.path) +
                ",\"status\":" + JsonString(failure.status) + ",\"error\":" + JsonString(failure.error) + "}";
  // converted is ok plus skipped; without_result is listed minus recorded, floored at 0 when there
  // are more results than the latest run listed.
  std::printf(
      "{\"results_files\":%zu,\"listed\":%lld,\"movies\":%lld,\"ok\":%lld,\"skipped\":%lld,\"failed\":%lld,"
      "\"timeout\":%lld,\"converted\":%lld,\"without_result\":%lld,\"shards\":%lld,\"shards_without_"
      "results\":[%s],"
      "\"pictures\":%lld,\"bytes\":%lld,\"seconds\":%.3f,\"wall_seconds\":%.3f,\"causes\":[%s],"
      "\"failures\":[%s]}\n",
      summary.files, summary.listed, Recorded(summary), count("ok"), count("skipped"), count("failed"),
      count("timeout"), count("ok") + count("skipped"), std::max(0LL, summary.listed - Recorded(summary)),
      summary.shards, missing.c_str(), summary.pictures, summary.bytes, summary.seconds, summary.wall_seconds,
      causes.c_str(), failures.c_str());
}

void PrintText(const Summary& summary, const fs::path& outdir) {
  auto count = [&](const char* status) {
    auto found = summary.counts.find(status);
    return found == summary.counts.end() ? 0LL : found->second;
  };
  std::printf("Batch results in %s (%zu %s)\n", outdir.c_str(), summary.files,
              summary.files == 1 ? "results file" : "results files");
  std::printf("Movies:        %lld with a result of %lld listed\n", Recorded(summary), summary.listed);
  std::printf("Converted:     %lld (%lld of them skipped by a later run as done before)\n",
              count("ok") + count("skipped"), count("skipped"));
  std::printf("Failed:        %lld\n", count("failed"));
  std::printf("Timed out:     %lld\n", count("timeout"));
  // Shown only when some listed movies still lack a result.
  if (summary.listed > Recorded(summary))
    std::printf("No result yet: %lld\n", summary.listed - Recorded(summary));
  if (!summary.missing_shards.empty()) {
    std::printf("Shards without results (of %lld):", summary.shards);
    for (long long k : summary.missing_shards) std::printf(" %lld", k);
    std::printf("\n");
  }
  std::printf("Pictures:      %lld (%s)\n", summary.pictures, Bytes(summary.bytes).c_str());
  std::printf("Time:          %s converting, added over all runs; %s from the first start to the last end\n",
              ClockText(summary.seconds).c_str(), ClockText(summary.wall_seconds).c_str());
  // Causes and failures fill together, so with no failures both sections are left out.
  if (summary.causes.empty()) return;
  std::printf("Failures by cause:\n");
  for (const auto& [cause, movies] : summary.causes) std::printf("  %6lld  %s\n", movies, cause.c_str());
  std::printf("Failed movies:\n");
  for (const MovieResult& failure : summary.failures)
    std::printf("  %s: %s: %s\n", failure.path.c_str(), failure.status.c_str(), failure.error.c_str());
}

}  // namespace

int BatchReportCommand(const std::vector<std::string>& words) {
  Arguments args(words, kReportOptions);
  if (args.Has("help")) {
    std::fputs(kReportHelp, stdout);
    return kExitOk;
  }
  if (args.positional().size() != 1) throw UsageError("batch-report needs exactly one OUTDIR");
  const fs::path outdir = args.positional()[0];
  // Checked before Summarize so that a folder without results is an error rather than a report of
  // zeros.
  if (FindResultsFiles(outdir).empty())
    throw CliError("no batch results in " + outdir.string() + " (batch-results*.jsonl)");
  const Summary summary = Summarize(outdir);
  if (args.Has("json")) {
    PrintJson(summary);
  } else {
    PrintText(summary, outdir);
  }
  // Complete needs no failed or timed-out latest result, every shard of the latest run present,
  // and at least as many results as listed.
  const bool complete =
      summary.failures.empty() && summary.missing_shards.empty() && Recorded(summary) >= summary.listed;
  return complete ? kExitOk : kExitFailure;
}

}  // namespace gleam::cli

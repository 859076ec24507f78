#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/batch_shard.h"

namespace gleam::cli {

// One movie's line in a batch's results file.
struct MovieResult {
  std::string path;           // the movie
  std::string output_folder;  // relative to the batch's output folder
  std::string status;         // "ok", "failed", "timeout", or "skipped" (converted by an earlier run)
  long long pictures = 0;
  long long bytes = 0;
  double seconds = 0;
  std::string error;
  std::vector<std::string> outputs;  // the files written, relative to the output folder
  std::string finished;              // when the movie ended, UTC, "2026-12-17T01:02:03.456Z"
};

// The first line each run writes: which shard of how many movies it took on.
struct RunStart {
  long long shard = 0;
  long long shards = 1;
  long long movies = 0;  // in this shard
  long long listed = 0;  // in the whole list
  std::string started;
};

// Lines of a results file: one JSON object each, with a newline.
std::string ResultLine(const MovieResult& result);
std::string RunStartLine(const RunStart& start);

// Everything readable in one results file, in the order written; lines that are not whole
// (a crash while writing) are left out.
struct ResultsFileContents {
  std::vector<RunStart> runs;
  std::vector<MovieResult> movies;
};
ResultsFileContents ReadResultsFile(const std::filesystem::path& file);

// "batch-results.jsonl" for a whole batch, "batch-results-K-of-N.jsonl" for a shard.
std::string ResultsFileName(const BatchShard& shard);
// The results files in `output_folder`, sorted by name.
std::vector<std::filesystem::path> FindResultsFiles(const std::filesystem::path& output_folder);

// The latest line of each movie over all results files of `output_folder`, by path.
std::map<std::string, MovieResult> LatestResults(const std::filesystem::path& output_folder);

// True when `result` says the movie was converted and every file it names is there with the
// sizes adding up to its bytes.
bool OutputsStillThere(const MovieResult& result, const std::filesystem::path& output_folder);

// The current time as MovieResult::finished writes it.
std::string UtcNow();
// Seconds since the epoch of such a text; 0 when it cannot be read.
double UtcSeconds(const std::string& text);

// A results file open for appending. Each line is written whole with one write and reaches
// the disk before Append returns, so a batch killed at any point leaves whole lines only.
class ResultsAppender {
 public:
  // Throws CliError when the file cannot be opened.
  explicit ResultsAppender(const std::filesystem::path& file);
  ~ResultsAppender();
  ResultsAppender(const ResultsAppender&) = delete;
  ResultsAppender& operator=(const ResultsAppender&) = delete;

  // Throws CliError when the line cannot be written.
  void Append(const std::string& line);

 private:
  std::filesystem::path file_;
  int fd_ = -1;
};

}  // namespace gleam::cli

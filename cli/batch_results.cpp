/*
 * Writes, reads and merges the JSON-lines results files of a batch. ResultLine and RunStartLine
 * build one line per object. ResultsAppender appends each line with a single write followed by
 * fdatasync. ReadResultsFile parses the lines back, telling movie lines from run lines by the keys
 * they hold. LatestResults merges the files FindResultsFiles finds, keeping the latest result per
 * movie by finish time, and OutputsStillThere checks a result's files against the disk.
 */
#include "cli/batch_results.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>

#include "cli/cli_error.h"
#include "cli/json_reading.h"
#include "cli/json_text.h"

namespace gleam::cli {

namespace fs = std::filesystem;

namespace {

std::string Fixed(double value) {
  char text[40];
  // Three decimals keep seconds to the millisecond in the written line.
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

std::optional<MovieResult> MovieFrom(const std::map<std::string, JsonValue>& object) {
  MovieResult result;
  std::optional<std::string> path = JsonText(object, "path");
  std::optional<std::string> status = JsonText(object, "status");
  // A line needs both path and status to be a movie; without them it may still be a run start.
  if (!path || !status) return std::nullopt;
  result.path = *path;
  result.status = *status;
  result.output_folder = JsonText(object, "output_folder").value_or("");
  // Counts come back as JSON numbers, so they are rounded to integers; missing fields become 0.
  result.pictures = std::llround(JsonNumber(object, "pictures").value_or(0));
  result.bytes = std::llround(JsonNumber(object, "bytes").value_or(0));
  result.seconds = JsonNumber(object, "seconds").value_or(0);
  result.error = JsonText(object, "error").value_or("");
  result.finished = JsonText(object, "finished").value_or("");
  // outputs is kept only when it parsed as an array of strings; otherwise it stays empty.
  if (auto outputs = object.find("outputs");
      outputs != object.end() && outputs->second.kind == JsonValue::Kind::kStrings)
    result.outputs = outputs->second.strings;
  return result;
}

std::optional<RunStart> RunFrom(const std::map<std::string, JsonValue>& object) {
  std::optional<std::string> started = JsonText(object, "run_started");
  if (!started) return std::nullopt;
  RunStart run;
  run.started = *started;
  run.shard = std::llround(JsonNumber(object, "shard").value_or(0));
  // A run line without a shard count reads as a single shard, as for a whole batch.
  run.shards = std::llround(JsonNumber(object, "shards").value_or(1));
  run.movies = std::llround(JsonNumber(object, "movies").value_or(0));
  run.listed = std::llround(JsonNumber(object, "listed").value_or(0));
  return run;
}

}  // namespace

std::string ResultLine(const MovieResult& result) {
  std::string line = "{\"path\":" + JsonString(result.path) + ",\"status\":" + JsonString(result.status) +
                     ",\"pictures\":" + std::to_string(result.pictures) +
                     ",\"bytes\":" + std::to_string(result.bytes) + ",\"seconds\":" + Fixed(result.seconds) +
                     ",\"error\":" + JsonString(result.error) +
                     ",\"output_folder\":" + JsonString(result.output_folder) + ",\"outputs\":[";
  for (std::size_t i = 0; i < result.outputs.size(); ++i)
    line += (i ? "," : "") + JsonString(result.outputs[i]);
  return line + "],\"finished\":" + JsonString(result.finished) + "}\n";
}

std::string RunStartLine(const RunStart& start) {
  return "{\"run_started\":" + JsonString(start.started) + ",\"shard\":" + std::to_string(start.shard) +
         ",\"shards\":" + std::to_string(start.shards) + ",\"movies\":" + std::to_string(start.movies) +
         ",\"listed\":" + std::to_string(start.listed) + "}\n";
}

ResultsFileContents ReadResultsFile(const fs::path& file) {
  ResultsFileContents contents;
  // A file that cannot be opened yields empty contents rather than an error.
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // getline sets eof only when the data ends without a newline, and every line written by
    // ResultLine or RunStartLine ends in one.
    if (in.eof()) break;  // a last line without its newline was cut short
    auto object = ParseFlatJsonObject(line);
    // Lines that do not parse as a flat object are skipped instead of failing the read.
    if (!object) continue;
    if (auto movie = MovieFrom(*object)) {
      contents.movies.push_back(std::move(*movie));
    } else if (auto run = RunFrom(*object)) {
      contents.runs.push_back(std::move(*run));
    }
  }
  return contents;
}

std::string ResultsFileName(const BatchShard& shard) {
  // Example: shard 2 of 4 gives "batch-results-2-of-4.jsonl".
  if (shard.count == 1) return "batch-results.jsonl";
  return "batch-results-" + std::to_string(shard.index) + "-of-" + std::to_string(shard.count) + ".jsonl";
}

std::vector<fs::path> FindResultsFiles(const fs::path& output_folder) {
  std::vector<fs::path> files;
  std::error_code error;
  // A folder that cannot be listed ends the loop and returns whatever was found, possibly nothing.
  for (fs::directory_iterator it(output_folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with("batch-results") && name.ends_with(".jsonl")) files.push_back(it->path());
  }
  // Sorting fixes the merge order, and with it which line wins a tie, from one call to the next.
  std::sort(files.begin(), files.end());
  return files;
}

std::map<std::string, MovieResult> LatestResults(const fs::path& output_folder) {
  std::map<std::string, MovieResult> latest;
  for (const fs::path& file : FindResultsFiles(output_folder)) {
    for (MovieResult& movie : ReadResultsFile(file).movies) {
      auto found = latest.find(movie.path);
      // The times are of one form, so their text sorts as they do; a tie keeps the later line.
      if (found == latest.end() || found->second.finished <= movie.finished)
        latest[movie.path] = std::move(movie);
    }
  }
  return latest;
}

bool OutputsStillThere(const MovieResult& result, const fs::path& output_folder) {
  if (result.status != "ok" && result.status != "skipped") return false;
  // A converted result that names no files cannot be checked, so it counts as not there.
  if (result.outputs.empty()) return false;
  long long bytes = 0;
  for (const std::string& name : result.outputs) {
    std::error_code error;
    const fs::path file = output_folder / result.output_folder / name;
    if (!fs::is_regular_file(file, error)) return false;
    bytes += static_cast<long long>(fs::file_size(file, error));
    if (error) return false;
  }
  // The total must match exactly, so a file that was cut short or rewritten at another size fails
  // the check.
  return bytes == result.bytes;
}

std::string UtcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The milliseconds come from the same time point as the seconds, so the two parts agree.
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm parts{};
  // gmtime_r fills the caller's struct with UTC parts instead of using a shared buffer.
  gmtime_r(&seconds, &parts);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                static_cast<int>(milliseconds));
  return text;
}

double UtcSeconds(const std::string& text) {
  std::tm parts{};
  int milliseconds = 0;
  // All seven fields must parse, milliseconds included; any other form yields 0.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                  &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &milliseconds) != 7)
    return 0;
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  // timegm reads the parts as UTC, whereas mktime would apply the local zone.
  return static_cast<double>(timegm(&parts)) + milliseconds / 1000.0;
}

ResultsAppender::ResultsAppender(const fs::path& file) : file_(file) {
  // O_APPEND places every write at the current end of the file; O_CLOEXEC keeps the descriptor out
  // of child processes.
  fd_ = open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) throw CliError("cannot open the results file " + file.string() + ": " + std::strerror(errno));
  // A line cut short by a crash gets its own end, so the next line stands whole after it.
  const off_t size = lseek(fd_, 0, SEEK_END);
  char last = '\n';
  // An empty file or one ending in a newline needs nothing; if the read fails, last stays a
  // newline and nothing is added.
  if (size > 0 && pread(fd_, &last, 1, size - 1) == 1 && last != '\n') Append("\n");
}

ResultsAppender::~ResultsAppender() {
  if (fd_ >= 0) close(fd_);
}

void ResultsAppender::Append(const std::string& line) {
  const ssize_t written = write(fd_, line.data(), line.size());
  // A short write sets no errno, so it is reported as ENOSPC.
  int problem = written < 0 ? errno : written != static_cast<ssize_t>(line.size()) ? ENOSPC : 0;
  // fdatasync runs only after a full write, so Append returns only once the line is on disk.
  if (problem == 0 && fdatasync(fd_) != 0) problem = errno;
  if (problem != 0)
    throw CliError("cannot write the results file " + file_.string() + ": " + std::strerror(problem));
}

}  // namespace gleam::cli

#pragma once

#include <chrono>
#include <cstddef>

#include "cli/batch_results.h"
#include "cli/progress_meter.h"

namespace gleam::cli {

// Progress over the movies of a batch: a bar on standard error, or one JSON object per movie
// on standard output, or nothing.
class BatchProgress {
 public:
  BatchProgress(ProgressStyle style, std::size_t total) : style_(style), total_(total) {}
  ~BatchProgress() { Finish(); }
  BatchProgress(const BatchProgress&) = delete;
  BatchProgress& operator=(const BatchProgress&) = delete;

  void MovieEnded(const MovieResult& result);
  // Ends the bar's line.
  void Finish();

 private:
  ProgressStyle style_;
  std::size_t total_;
  std::size_t done_ = 0;
  std::size_t converted_ = 0;  // by this run, for the time left
  std::size_t failed_ = 0;
  bool bar_shown_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace gleam::cli

#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace gleam::cli {

// How progress is shown: a bar on the terminal, one JSON object per line on standard
// output for scripts, or nothing.
enum class ProgressStyle { kNone, kBar, kJson };

class Arguments;

// The style --progress asks for: none with --quiet, and by default a bar only when standard
// error is a terminal. Throws UsageError for a style it does not know.
ProgressStyle ChooseProgressStyle(const Arguments& args);

// One picture's result for the meter.
struct ProgressStep {
  std::int32_t picture_number = 0;
  std::string file;
  std::string result;  // "written", "added", "skipped", "failed"
  std::string error;
};

class ProgressMeter {
 public:
  explicit ProgressMeter(ProgressStyle style);
  ~ProgressMeter();
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;

  void SetTotal(std::int32_t total) { total_ = total; }
  void Step(const ProgressStep& step);
  // Ends the bar's line; later output starts on a fresh line.
  void Finish();

 private:
  double ElapsedSeconds() const;

  ProgressStyle style_;
  std::int32_t total_ = 0;
  std::int32_t done_ = 0;
  bool bar_shown_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// "[#########.....................]": a bar of 30 places filled for `done` of `total`.
std::string ProgressBarText(long long done, long long total);

// "m:ss" for a number of seconds.
std::string ClockText(double seconds);

}  // namespace gleam::cli

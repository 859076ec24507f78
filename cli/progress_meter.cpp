/*
 * Chooses and draws progress for a run of pictures. ChooseProgressStyle turns the options into a
 * style; a ProgressMeter counts each Step and estimates the time left from the average time per
 * picture so far, printing either one JSON line to standard output or a bar redrawn on standard
 * error. Finish ends the bar's line and also runs in the destructor. SetTotal is needed before the
 * steps for the count and estimate to mean anything.
 */
#include "cli/progress_meter.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "cli/arguments.h"
#include "cli/cli_error.h"
#include "cli/json_text.h"

namespace gleam::cli {

ProgressStyle ChooseProgressStyle(const Arguments& args) {
  if (args.Has("quiet")) return ProgressStyle::kNone;
  const std::string style = args.Value("progress").value_or("auto");
  if (style == "json") return ProgressStyle::kJson;
  if (style == "none") return ProgressStyle::kNone;
  if (style == "bar") return ProgressStyle::kBar;
  if (style == "auto") return isatty(STDERR_FILENO) ? ProgressStyle::kBar : ProgressStyle::kNone;
  throw UsageError("option --progress does not know \"" + style + "\" (choose bar, json, none)");
}

std::string ClockText(double seconds) {
  // Negative seconds become 0; 125.4 seconds rounds to 125 and prints "2:05".
  long long whole = std::llround(std::max(0.0, seconds));
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  return text;
}

std::string ProgressBarText(long long done, long long total) {
  constexpr long long kWidth = 30;
  // 10 of 40 fills 10 * 30 / 40 = 7 places; a total of 0 fills the whole bar.
  const long long filled = total > 0 ? std::clamp(done * kWidth / total, 0LL, kWidth) : kWidth;
  std::string bar = "[" + std::string(static_cast<std::size_t>(filled), '#');
  // Pads with dots to '[' plus 30 places.
  bar.resize(kWidth + 1, '.');
  return bar + "]";
}

ProgressMeter::ProgressMeter(ProgressStyle style) : style_(style) {}

ProgressMeter::~ProgressMeter() {
  Finish();
}

double ProgressMeter::ElapsedSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void ProgressMeter::Step(const ProgressStep& step) {
  ++done_;
  double elapsed = ElapsedSeconds();
  // 4 pictures done in 8 s with 10 in total leaves 8 / 4 * 6 = 12 s; more done than the total
  // gives 0.
  double left = done_ > 0 ? elapsed / done_ * std::max(0, total_ - done_) : 0.0;
  if (style_ == ProgressStyle::kJson) {
    std::printf(
        "{\"picture\":%d,\"done\":%d,\"total\":%d,\"file\":%s,\"result\":%s,\"elapsed_s\":%.3f,"
        "\"left_s\":%.3f%s%s}\n",
        step.picture_number, done_, total_, JsonString(step.file).c_str(), JsonString(step.result).c_str(),
        elapsed, left,
        step.error.empty() ? "" : ",\"error\":", step.error.empty() ? "" : JsonString(step.error).c_str());
    // Flushed so a script reading through a pipe sees each line at once.
    std::fflush(stdout);
    return;
  }
  if (style_ != ProgressStyle::kBar) return;
  // The carriage return goes back to the line's start, so each step draws over the previous bar.
  std::fprintf(stderr, "\r%s %d/%d pictures, %s left ", ProgressBarText(done_, total_).c_str(), done_, total_,
               ClockText(left).c_str());
  std::fflush(stderr);
  bar_shown_ = true;
}

void ProgressMeter::Finish() {
  if (!bar_shown_) return;
  std::fputc('\n', stderr);
  bar_shown_ = false;
}

}  // namespace gleam::cli

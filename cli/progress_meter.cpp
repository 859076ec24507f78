#include "cli/progress_meter.h"

#include <algorithm>
#include <cmath>

#include "cli/json_text.h"

namespace gleam::cli {

std::string ClockText(double seconds) {
  long long whole = std::llround(std::max(0.0, seconds));
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  return text;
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
  double left = done_ > 0 ? elapsed / done_ * std::max(0, total_ - done_) : 0.0;
  if (style_ == ProgressStyle::kJson) {
    std::printf(
        "{\"picture\":%d,\"done\":%d,\"total\":%d,\"file\":%s,\"result\":%s,\"elapsed_s\":%.3f,"
        "\"left_s\":%.3f%s%s}\n",
        step.picture_number, done_, total_, JsonString(step.file).c_str(), JsonString(step.result).c_str(),
        elapsed, left,
        step.error.empty() ? "" : ",\"error\":", step.error.empty() ? "" : JsonString(step.error).c_str());
    std::fflush(stdout);
    return;
  }
  if (style_ != ProgressStyle::kBar) return;
  constexpr int kWidth = 30;
  int filled = total_ > 0 ? std::min(kWidth, done_ * kWidth / total_) : kWidth;
  std::string bar(filled, '#');
  bar.resize(kWidth, '.');
  std::fprintf(stderr, "\r[%s] %d/%d pictures, %s left ", bar.c_str(), done_, total_,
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

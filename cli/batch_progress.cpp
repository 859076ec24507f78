/*
 * Counts movies as they end and reports each one in the chosen style. In JSON style it prints one
 * line per movie on standard output, flushed at once. In bar style it redraws a bar in place on
 * standard error with a carriage return. Finish ends the bar's line only when a bar was drawn.
 */
#include "cli/batch_progress.h"

#include <algorithm>
#include <cstdio>

#include "cli/json_text.h"

namespace gleam::cli {

void BatchProgress::MovieEnded(const MovieResult& result) {
  ++done_;
  // Skipped movies count as done but not as converted, so they leave the time estimate alone.
  if (result.status != "skipped") ++converted_;
  if (result.status == "failed" || result.status == "timeout") ++failed_;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // Mean time per converted movie times the movies left: 30 s over 3 converted, with 10 of 12
  // done, gives 10 s × 2 = 20 s; 0 until a movie is converted.
  const double left = converted_ > 0 ? elapsed / static_cast<double>(converted_) *
                                           static_cast<double>(total_ > done_ ? total_ - done_ : 0)
                                     : 0.0;
  if (style_ == ProgressStyle::kJson) {
    std::printf(
        "{\"movie\":%s,\"status\":%s,\"done\":%zu,\"total\":%zu,\"pictures\":%lld,\"bytes\":%lld,"
        "\"seconds\":%.3f,\"elapsed_s\":%.3f,\"left_s\":%.3f%s%s}\n",
        JsonString(result.path).c_str(), JsonString(result.status).c_str(), done_, total_, result.pictures,
        result.bytes, result.seconds, elapsed, left, result.error.empty() ? "" : ",\"error\":",
        result.error.empty() ? "" : JsonString(result.error).c_str());
    std::fflush(stdout);
    return;
  }
  if (style_ != ProgressStyle::kBar) return;
  std::fprintf(stderr, "\r%s %zu/%zu movies, %zu failed, %s left ",
               ProgressBarText(static_cast<long long>(done_), static_cast<long long>(total_)).c_str(), done_,
               total_, failed_, ClockText(left).c_str());
  std::fflush(stderr);
  bar_shown_ = true;
}

void BatchProgress::Finish() {
  if (!bar_shown_) return;
  std::fputc('\n', stderr);
  bar_shown_ = false;
}

}  // namespace gleam::cli

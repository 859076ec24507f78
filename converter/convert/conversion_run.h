#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "converter/convert/run_interfaces.h"

namespace gleam::convert {

// How a run ended.
enum class RunEnd {
  kRefused,             // a destination check failed; nothing was captured
  kCompleted,           // the loop ran through every picture number
  kMovieEnded,          // the movie's last frame was captured before the count was used up
  kCancelled,           // the cancel request was seen
  kOverwriteCancelled,  // the overwrite question was answered Cancel
};

struct RunOutcome {
  RunEnd end = RunEnd::kRefused;
  std::int32_t picture_count = 0;
  std::int32_t loop_position = 0;  // the picture number at which the loop ended
  std::int32_t skipped_count = 0;  // pictures whose existing file was kept
  std::int32_t failed_count = 0;   // pictures whose processing raised an error
  std::vector<std::string> written_files;  // every file the run wrote, in order
  std::string last_error;                  // text of the last per-picture error
  bool completion_asked = false;
  bool folder_opened = false;
};

// One conversion run over a movie: the size guard, the start checks, the picture loop and the
// end of the run with the animated GIF, the completion question and opening the folder.
// Everything it needs comes through the interfaces, read anew at each use. Not thread-safe
// except RequestCancel, which may be called from anywhere (a signal handler included).
class ConversionRun {
 public:
  ConversionRun(RunMainSettings& main, RunDialogChoices& dialog, RunSurroundings& surroundings,
                CapturePlayer& flash_capture);

  // The size guard of the start button: true when a "Best" run would hold more than
  // kBestPixelLimit output pixels; the message has then been shown and the run must not start.
  bool SizeGuardRefuses();

  // Performs one run. Errors of single pictures are caught and counted; an error while
  // optimising or writing the animated GIF ends the run with ConvertError (no partial GIF
  // file is left behind, the completion question is not asked). Calls while a run is in
  // progress return at once with RunEnd::kRefused.
  RunOutcome RunConversion();

  bool run_in_progress() const { return run_in_progress_; }
  // The close button during a run: the loop ends at its next check.
  void RequestCancel() { cancel_requested_ = true; }
  bool cancel_requested() const { return cancel_requested_; }

 private:
  class Pass;
  RunMainSettings& main_;
  RunDialogChoices& dialog_;
  RunSurroundings& surroundings_;
  CapturePlayer& flash_capture_;
  bool run_in_progress_ = false;
  std::atomic<bool> cancel_requested_ = false;
};

}  // namespace gleam::convert

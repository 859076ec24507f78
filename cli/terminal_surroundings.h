#pragma once

#include <functional>
#include <string>

#include "cli/progress_meter.h"
#include "converter/convert/run_interfaces.h"

namespace gleam::cli {

// What happens when an output file exists: ask on the terminal, replace it (--yes) or
// keep it (--no-clobber). Without a terminal to ask on, the file is kept.
enum class OverwritePolicy { kAsk, kYes, kNoClobber };

// Messages, questions and progress of a run on the terminal.
class TerminalSurroundings : public convert::RunSurroundings {
 public:
  struct Options {
    OverwritePolicy overwrite = OverwritePolicy::kAsk;
    ProgressStyle progress = ProgressStyle::kNone;
    bool quiet = false;
    bool verbose = false;
    bool open_folder = false;  // the answer to "open destination folder?"
  };

  // `pass_time` lets movie time pass while the run waits.
  TerminalSurroundings(Options options, std::function<void(int)> pass_time);

  convert::SureFlags ShowSureDialog(convert::SureMode mode, const std::string& message,
                                    const std::string& hint) override;
  void ProcessEvents() override {}
  void Wait(int milliseconds) override;
  void SetProgressRange(std::int32_t maximum) override { meter_.SetTotal(maximum); }
  void SetProgress(std::int32_t) override {}
  void SetBusyCursor(bool) override {}
  void OpenFolder(const std::string& folder) override;
  void PictureFinished(const convert::PictureReport& report) override;

  // Pictures kept because the terminal could not be asked.
  int kept_unasked() const { return kept_unasked_; }
  void FinishProgress() { meter_.Finish(); }

 private:
  convert::SureFlags AskOverwrite(const std::string& name);

  Options options_;
  std::function<void(int)> pass_time_;
  ProgressMeter meter_;
  int kept_unasked_ = 0;
};

// A run's message as one line: the lines joined by spaces, without the centring blanks.
std::string OneLine(const std::string& message);

}  // namespace gleam::cli

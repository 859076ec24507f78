#pragma once

#include "converter/convert/run_interfaces.h"

namespace gleam::convert {

class TRUN_FORM;

// The run's view of the dialog's controls: every choice is read from its control at each
// use, so a choice changed during a run takes effect from its next use.
class DialogChoices : public RunDialogChoices {
 public:
  explicit DialogChoices(TRUN_FORM& form) : form_(form) {}

  std::string ani_delay_text() const override;
  void set_ani_delay_text(const std::string& text) override;
  bool cycle() const override;
  int format_index() const override;
  bool to_folder() const override;
  std::string output_dir() const override;
  GifQuality gif_quality() const override;
  StillSettings still_settings() const override;
  AnimationSettings animation_settings() const override;

 private:
  TRUN_FORM& form_;
};

// Messages through the message dialog centred over the conversion dialog, progress in its
// gauge, the event loop and the shell.
class DialogSurroundings : public RunSurroundings {
 public:
  explicit DialogSurroundings(TRUN_FORM& form) : form_(form) {}
  ~DialogSurroundings() override;

  SureFlags ShowSureDialog(SureMode mode, const std::string& message, const std::string& hint) override;
  void ProcessEvents() override;
  void Wait(int milliseconds) override;
  void SetProgressRange(std::int32_t maximum) override;
  void SetProgress(std::int32_t value) override;
  void SetBusyCursor(bool busy) override;
  void OpenFolder(const std::string& folder) override;

 private:
  TRUN_FORM& form_;
  bool busy_ = false;
};

}  // namespace gleam::convert

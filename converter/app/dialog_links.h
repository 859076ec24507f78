#pragma once

#include <memory>

#include "converter/app/main_window.h"
#include "converter/convert/run_interfaces.h"
#include "converter/convert/ui/run_form.h"
#include "converter/effects/ui/effect_picker.h"

namespace gleam::app {

// The main-window settings as the conversion run reads them, taken from the window's
// fields and controls at each use.
class MainWindowRunSettings : public convert::RunMainSettings {
 public:
  explicit MainWindowRunSettings(TForm1& form) : form_(form) {}

  std::int64_t start_frame() const override { return form_.start_frame; }
  std::int64_t end_frame() const override { return form_.end_frame; }
  std::int64_t frame_limit() const override { return form_.frame_limit; }
  void set_frame_limit(std::int64_t frame_limit) override { form_.frame_limit = frame_limit; }
  double IPS() const override { return form_.IPS->value(); }
  double IPS1() const override { return form_.IPS1->value(); }
  bool manual_mode() const override { return form_.RadioButton3->isChecked(); }
  double pic_width() const override { return form_.pic_width->value(); }
  double pic_height() const override { return form_.pic_height->value(); }
  std::int32_t movie_width() const override { return form_.movie_width; }
  std::int32_t movie_height() const override { return form_.movie_height; }
  int interpolation_index() const override { return form_.ComboBox1->currentIndex(); }
  std::string effect_name() const override { return form_.Label11->text().toStdString(); }
  std::string path() const override { return form_.path->text().toStdString(); }
  player::StageQuality render_quality() const override { return form_.render_quality; }
  void set_picture_count(std::int32_t picture_count) override { form_.picture_count = picture_count; }

 private:
  TForm1& form_;
};

// Ties the conversion dialog and the effect picker to the main window: the run button
// opens the dialog over the window's settings and its off-screen player, the effect button
// opens the picker, and the two windows dock through the window's dock_follow flag.
class DialogLinks {
 public:
  DialogLinks(TForm1& form, convert::TRUN_FORM& run_form, effects::TForm3& picker);
  ~DialogLinks();

 private:
  TForm1& form_;
  MainWindowRunSettings settings_;
  std::unique_ptr<convert::CapturePlayer> capture_;
};

}  // namespace gleam::app

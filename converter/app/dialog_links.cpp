/*
 * Connects the main form to the conversion dialog and the effect picker. The constructor gives the
 * run dialog the settings, capture player and app folder, hands the picker the main window's
 * widgets, and installs open callbacks on the form; the destructor clears them.
 */
#include "converter/app/dialog_links.h"

#include "converter/convert/ui/flash_capture_player.h"

namespace gleam::app {

DialogLinks::DialogLinks(TForm1& form, convert::TRUN_FORM& run_form, effects::TForm3& picker)
    : form_(form), settings_(form) {
  // With no flash_capture on the form, capture_ stays empty and the run dialog receives a null
  // pointer.
  if (form.flash_capture != nullptr)
    capture_ = std::make_unique<convert::FlashCapturePlayer>(*form.flash_capture);
  run_form.main_settings = &settings_;
  run_form.flash_capture = capture_.get();
  run_form.app_dir = form.app_dir;
  form.open_run_dialog = [&run_form] { run_form.exec(); };

  effects::PickerMainWindow main;
  main.window = &form;
  main.Label11 = form.Label11;
  main.effects_Image = form.effects_Image;
  main.ImageList1 = &form.ImageList1;
  main.VellButton1 = form.VellButton1;
  main.dock_follow = &form.dock_follow;
  main.dock_on_left = &form.dock_on_left;
  picker.SetMainWindow(main);
  form.Form3 = &picker;
  form.open_effect_picker = [&picker] { picker.Open(); };
}

// The installed lambdas hold references to the dialogs, so they are cleared here.
DialogLinks::~DialogLinks() {
  form_.open_run_dialog = nullptr;
  form_.open_effect_picker = nullptr;
  form_.Form3 = nullptr;
}

}  // namespace gleam::app

/*
 * Holds the conversion choices fixed by the command line as plain fields behind the converter's
 * GifFrameChoices and RunDialogChoices interfaces, so the converter reads them through those
 * interfaces' virtual getters.
 */
#pragma once

#include <string>

#include "converter/convert/plain_main_settings.h"
#include "converter/convert/run_interfaces.h"

namespace gleam::cli {

// The main-window settings of a conversion, as the command line fixed them.
using CliMainSettings = convert::PlainMainSettings;

// The GIF pane's delay and cycle choices.
struct CliGifChoices : convert::GifFrameChoices {
  // Kept as text, as the delay box holds it, and can be overwritten through set_ani_delay_text.
  std::string delay = "0.1";
  bool loop = true;

  std::string ani_delay_text() const override { return delay; }
  void set_ani_delay_text(const std::string& text) override { delay = text; }
  bool cycle() const override { return loop; }
};

// The conversion dialog's choices.
struct CliDialogChoices : convert::RunDialogChoices {
  int format = convert::kFormatAnimatedGif;
  bool folder_chosen = false;
  std::string folder;
  convert::GifQuality quality = convert::GifQuality::Good;
  CliGifChoices gif;
  convert::StillSettings still;
  convert::AnimationSettings animation;

  int format_index() const override { return format; }
  bool to_folder() const override { return folder_chosen; }
  std::string output_dir() const override { return folder; }
  convert::GifQuality gif_quality() const override { return quality; }
  // These forward to the nested gif choices, so both interfaces read and write one delay and one
  // loop flag.
  std::string ani_delay_text() const override { return gif.delay; }
  void set_ani_delay_text(const std::string& text) override { gif.delay = text; }
  bool cycle() const override { return gif.loop; }
  convert::StillSettings still_settings() const override { return still; }
  convert::AnimationSettings animation_settings() const override { return animation; }
};

}  // namespace gleam::cli

#pragma once

#include <string>

#include "converter/convert/run_interfaces.h"

namespace gleam::cli {

// The main-window settings of a conversion, as the command line fixed them.
struct CliMainSettings : convert::RunMainSettings {
  std::int64_t start = 0, end = 0, limit = 0;
  double ips = 1, ips1 = 999;
  bool manual = false;
  double width = 0, height = 0;
  std::int32_t movie_w = 0, movie_h = 0;
  int interpolation = convert::kInterpolationSharpen;
  std::string effect = "None";
  std::string movie_path;
  std::int32_t picture_count = 0;

  std::int64_t start_frame() const override { return start; }
  std::int64_t end_frame() const override { return end; }
  std::int64_t frame_limit() const override { return limit; }
  void set_frame_limit(std::int64_t value) override { limit = value; }
  double IPS() const override { return ips; }
  double IPS1() const override { return ips1; }
  bool manual_mode() const override { return manual; }
  double pic_width() const override { return width; }
  double pic_height() const override { return height; }
  std::int32_t movie_width() const override { return movie_w; }
  std::int32_t movie_height() const override { return movie_h; }
  int interpolation_index() const override { return interpolation; }
  std::string effect_name() const override { return effect; }
  std::string path() const override { return movie_path; }
  void set_picture_count(std::int32_t value) override { picture_count = value; }
};

// The GIF pane's delay and cycle choices.
struct CliGifChoices : convert::GifFrameChoices {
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

  int format_index() const override { return format; }
  bool to_folder() const override { return folder_chosen; }
  std::string output_dir() const override { return folder; }
  convert::GifQuality gif_quality() const override { return quality; }
  std::string ani_delay_text() const override { return gif.delay; }
  void set_ani_delay_text(const std::string& text) override { gif.delay = text; }
  bool cycle() const override { return gif.loop; }
  convert::StillSettings still_settings() const override { return still; }
};

}  // namespace gleam::cli

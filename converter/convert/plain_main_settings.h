/*
 * Keeps the main-window settings as public fields and hands them back unchanged through the
 * RunMainSettings overrides, so a run without a window reads exactly what was set. The two setters
 * write into limit and picture_count, where the caller can read what the run stored.
 */
#pragma once

#include <cstdint>
#include <string>

#include "converter/convert/run_interfaces.h"

namespace gleam::convert {

// Main-window settings held as plain values: what a run reads when no window is there
// (the command line) and what tests fix.
struct PlainMainSettings : RunMainSettings {
  // limit 0 means capturing while the player plays, as RunMainSettings defines frame_limit.
  std::int64_t start = 0, end = 0, limit = 0;
  double ips = 1, ips1 = 999;
  bool manual = false;
  double width = 0, height = 0;
  std::int32_t movie_w = 0, movie_h = 0;
  int interpolation = kInterpolationSharpen;
  std::string effect = "None";
  std::string movie_path;
  // Written only through set_picture_count; no getter here reads it back.
  std::int32_t picture_count = 0;
  player::StageQuality stage_quality = player::kDefaultStageQuality;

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
  player::StageQuality render_quality() const override { return stage_quality; }
  void set_picture_count(std::int32_t value) override { picture_count = value; }
};

}  // namespace gleam::convert

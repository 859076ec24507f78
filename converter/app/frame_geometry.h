#pragma once

#include <cstdint>
#include <string>

namespace gleam::app {

// Width of the timeline scale in pixels for the whole movie.
inline constexpr double kTimelineScale = 207.0;

// Pixel offset of frame f on the timeline: round(f * (207 / last_frame)), halves to even,
// with 207 / last_frame computed first. last_frame must not be 0.
std::int64_t TimelineOffset(std::int64_t frame, std::int64_t last_frame);
// Frame at a pixel offset: round(offset / (207 / last_frame)).
std::int64_t TimelineFrame(std::int64_t offset, std::int64_t last_frame);

struct PanelPlacement {
  int left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const PanelPlacement&, const PanelPlacement&) = default;
};

// Fits a movie of width x height (ratio = width / height) into the preview panel,
// keeping its proportions, and centres it.
PanelPlacement FitIntoPanel(int width, int height, double ratio, int panel_width, int panel_height);

// Formats a non-negative value like "#.##": at most two decimals, no trailing zeros, no
// lone decimal point, no zero integer part (1.3333 -> "1.33", 1 -> "1", 0.5 -> ".5").
std::string FormatHashDotHash(double value);

}  // namespace gleam::app

/*
 * Maps frames to pixel offsets on the 207-pixel timeline and back, fits a movie into the preview
 * panel, and formats a number as "#.##". The first three round halves to even through the
 * converter's helpers, while the formatter rounds halves away from zero.
 */
#include "converter/app/frame_geometry.h"

#include <cmath>
#include <cstdio>

#include "converter/convert/rounding.h"

namespace gleam::app {

std::int64_t TimelineOffset(std::int64_t frame, std::int64_t last_frame) {
  // Example: a last_frame of 414 gives 0.5 pixels per frame, so frame 5 lands at 2.5 and rounds to
  // 2.
  const double pixels_per_frame = kTimelineScale / static_cast<double>(last_frame);
  return convert::RoundHalfEven(static_cast<double>(frame) * pixels_per_frame);
}

std::int64_t TimelineFrame(std::int64_t offset, std::int64_t last_frame) {
  const double pixels_per_frame = kTimelineScale / static_cast<double>(last_frame);
  return convert::RoundHalfEven(static_cast<double>(offset) / pixels_per_frame);
}

PanelPlacement FitIntoPanel(int width, int height, double ratio, int panel_width, int panel_height) {
  PanelPlacement p{0, 0, width, height};
  if (panel_width < p.width) {
    p.width = panel_width;
    p.height = convert::RoundHalfEven32(p.width / ratio);
  }
  if (panel_height < p.height) {
    p.height = panel_height;
    p.width = convert::RoundHalfEven32(p.height * ratio);
  }
  // Centring uses integer halves: a 478 x 318 panel and a 478 x 239 movie give left 239 - 239 = 0
  // and top 159 - 119 = 40.
  p.left = panel_width / 2 - p.width / 2;
  p.top = panel_height / 2 - p.height / 2;
  return p;
}

std::string FormatHashDotHash(double value) {
  // Two decimals, halves away from zero as a decimal format does.
  const double hundredths = std::round(value * 100.0);
  if (!std::isfinite(hundredths) || hundredths == 0) return "";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", hundredths / 100.0);
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  if (text.rfind("0.", 0) == 0) text.erase(0, 1);
  return text;
}

}  // namespace gleam::app

/*
 * Turns a per-channel amount into a 256-entry lookup table and maps each pixel's blue, green and
 * red bytes through their own tables; the Keep filters are fixed amount triples of that mapping.
 */
#include "converter/effects/channel_levels.h"

#include <algorithm>

#include "converter/effects/frame_access.h"

namespace gleam::effects {

LevelTable MakeLevelTable(int amount) {
  amount = std::clamp(amount, -255, 255);
  const std::int64_t y1 = amount > 0 ? amount : 0;
  const std::int64_t y2 = amount < 0 ? 255 + amount : 255;
  // Slope in 16.16 fixed point; the +1 lets x = 255 reach y2. Amount 100: y1 = 100, step = 156 *
  // 65536 / 255 = 40092, and x = 255 gives 16777060 / 65536 = 255.
  const std::int64_t step = ((y2 - y1 + 1) * 65536) / 255;
  LevelTable table;
  for (int x = 0; x < 256; ++x) table[x] = ClampToByte(static_cast<int>((y1 * 65536 + x * step) / 65536));
  return table;
}

void ApplyChannelLevels(imaging::Bitmap& frame, int red_amount, int green_amount, int blue_amount) {
  RequireBgr24(frame);
  const LevelTable blue = MakeLevelTable(blue_amount);
  const LevelTable green = MakeLevelTable(green_amount);
  const LevelTable red = MakeLevelTable(red_amount);
  for (int y = 0; y < frame.height(); ++y) {
    std::uint8_t* pixel = frame.row(y);
    for (int x = 0; x < frame.width(); ++x, pixel += 3) {
      pixel[0] = blue[pixel[0]];
      pixel[1] = green[pixel[1]];
      pixel[2] = red[pixel[2]];
    }
  }
}

void KeepRed(imaging::Bitmap& frame) {
  ApplyChannelLevels(frame, 0, -255, -255);
}
void KeepGreen(imaging::Bitmap& frame) {
  ApplyChannelLevels(frame, -255, 0, -255);
}
void KeepBlue(imaging::Bitmap& frame) {
  ApplyChannelLevels(frame, -255, -255, 0);
}

}  // namespace gleam::effects

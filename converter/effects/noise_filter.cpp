/*
 * Adds one random grey offset per pixel; for a given seed and frame the noise repeats exactly,
 * since the draws follow this fixed row order.
 */
#include "converter/effects/noise_filter.h"

#include "converter/effects/frame_access.h"
#include "converter/effects/random.h"

namespace gleam::effects {

void Noise(imaging::Bitmap& frame) {
  RequireBgr24(frame);
  for (int y = frame.height() - 1; y >= 0; --y) {
    std::uint8_t* pixel = frame.row(y);
    for (int x = 0; x < frame.width(); ++x, pixel += 3) {
      const int r = static_cast<int>(RandomBelow(50)) - 25;
      for (int c = 0; c < 3; ++c) pixel[c] = ClampToByte(pixel[c] + r);
    }
  }
}

}  // namespace gleam::effects

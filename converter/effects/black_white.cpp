#include "converter/effects/black_white.h"

#include "converter/effects/frame_access.h"

namespace gleam::effects {

void BlackWhite(imaging::Bitmap& frame) {
  RequireBgr24(frame);
  for (int y = 0; y < frame.height(); ++y) {
    std::uint8_t* pixel = frame.row(y);
    for (int x = 0; x < frame.width(); ++x, pixel += 3) {
      const bool white = 77 * pixel[2] + 150 * pixel[1] + 29 * pixel[0] > 32512;
      pixel[0] = pixel[1] = pixel[2] = white ? 255 : 0;
    }
  }
}

}  // namespace gleam::effects

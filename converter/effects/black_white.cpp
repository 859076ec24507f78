#include "converter/effects/black_white.h"

#include "converter/effects/frame_access.h"
#include "converter/gif/reduce_to_palette.h"

namespace gleam::effects {

imaging::Bitmap ReduceToBlackWhite(const imaging::Bitmap& picture, gif::TDiffusionMode diffusion) {
  RequireBgr24(picture);
  const imaging::Bitmap reduced = gif::ReduceToPalette(picture, gif::palBlackWhite, diffusion, 1);
  if (reduced.format() != imaging::PixelFormat::Indexed8 || reduced.width() != picture.width() ||
      reduced.height() != picture.height()) {
    throw EffectError("black-and-white reduction failed");
  }
  imaging::Bitmap black_white(picture.width(), picture.height(), imaging::PixelFormat::Indexed1);
  black_white.palette() = {imaging::Rgb{0, 0, 0}, imaging::Rgb{255, 255, 255}};
  for (int y = 0; y < reduced.height(); ++y) {
    for (int x = 0; x < reduced.width(); ++x) {
      const imaging::Rgb colour = reduced.pixel(x, y);
      black_white.set_index(x, y, colour.r + colour.g + colour.b > 3 * 127 ? 1 : 0);
    }
  }
  return black_white;
}

void BlackWhite(imaging::Bitmap& frame) {
  RequireBgr24(frame);
  if (frame.empty()) return;
  frame = imaging::ToBgr24(ReduceToBlackWhite(frame, gif::dfNone));
}

}  // namespace gleam::effects

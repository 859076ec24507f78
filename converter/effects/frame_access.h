#pragma once

#include "converter/effects/frame_effect.h"
#include "imaging/bitmap.h"

namespace gleam::effects {

// Throws EffectError unless the frame is 24-bit.
inline void RequireBgr24(const imaging::Bitmap& frame) {
  if (frame.format() != imaging::PixelFormat::Bgr24) throw EffectError("effect filters need a 24-bit frame");
}

inline std::uint8_t ClampToByte(int value) {
  return static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

}  // namespace gleam::effects

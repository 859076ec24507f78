#pragma once

#include <array>
#include <stdexcept>
#include <string_view>

#include "imaging/bitmap.h"

namespace gleam::effects {

// Raised when a frame cannot be filtered (a frame that is not 24-bit).
class EffectError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The twelve effect names, indexed by the effect picker's button tag (0 = "None").
inline constexpr std::array<std::string_view, 12> kEffectNames = {
    "None",    "Black/White", "GrayScale", "Emboss", "Invert", "Blur",
    "Sharpen", "Noise",       "Brighten",  "Red",    "Green",  "Blue"};

inline constexpr std::string_view kNoEffect = "None";

// Filters a 24-bit frame in place by the effect named `name` (compared exactly). A name
// that matches none of the eleven filters leaves the frame unchanged; "None" works that
// way. The frame keeps its size and its 24-bit format. Noise draws from the process-wide
// generator of random.h.
void ApplyFrameEffect(std::string_view name, imaging::Bitmap& frame);

}  // namespace gleam::effects

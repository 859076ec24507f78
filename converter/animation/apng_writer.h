#pragma once

#include <memory>
#include <string>

#include "converter/animation/animation_writer.h"

namespace gleam::animation {

// An animated PNG: 8-bit RGB (RGBA when the options keep transparency). Every picture after
// the first is stored as the rectangle that changed since the one before it, replacing it.
std::unique_ptr<AnimationWriter> OpenApngWriter(const std::string& path, const AnimationOptions& options);

}  // namespace gleam::animation

#pragma once

#include <memory>
#include <string>

#include "converter/animation/animation_writer.h"

namespace gleam::animation {

// An animated WebP, lossless or lossy (libwebp encodes each frame), with transparency when the
// options keep it; written picture by picture through a temporary file, so memory stays flat.
// A picture equal to the one before it joins that one's display time, so such a file holds
// fewer frames than pictures (the times stay).
std::unique_ptr<AnimationWriter> OpenWebpWriter(const std::string& path, const AnimationOptions& options);

}  // namespace gleam::animation

#pragma once

#include <memory>
#include <string>

#include "converter/animation/animation_writer.h"

namespace gleam::animation {

// An animated WebP through libwebp's animation encoder, lossless or lossy, with transparency
// when the options keep it. The encoder joins a picture equal to the one before it to that
// one's display time, so such a file holds fewer frames than pictures (the times stay).
std::unique_ptr<AnimationWriter> OpenWebpWriter(const std::string& path, const AnimationOptions& options);

}  // namespace gleam::animation

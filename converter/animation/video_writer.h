#pragma once

#include <memory>
#include <string>

#include "converter/animation/animation_writer.h"

namespace gleam::animation {

// Video through FFmpeg's libraries: MP4 (H.264 by libx264, AAC) or WebM (VP9 by libvpx,
// Opus). The pictures run at the options' picture time; an odd size is padded to an even one
// for H.264 by repeating the last column or row. The sound, when asked for, starts with the
// first picture; whatever of it reaches past the last picture is cut.
std::unique_ptr<AnimationWriter> OpenVideoWriter(AnimationFormat format, const std::string& path,
                                                 const AnimationOptions& options);

// True when Debian's FFmpeg has the encoders the format needs; otherwise `missing` names them.
bool VideoEncodersPresent(AnimationFormat format, std::string* missing = nullptr);

}  // namespace gleam::animation

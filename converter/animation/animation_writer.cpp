/*
 * Chooses the animated writer for a format and names its file extension. MP4 and WebM share one
 * video writer, which receives the format so that it can pick its container.
 */
#include "converter/animation/animation_writer.h"

#include "converter/animation/apng_writer.h"
#include "converter/animation/video_writer.h"
#include "converter/animation/webp_writer.h"

namespace gleam::animation {

std::unique_ptr<AnimationWriter> OpenAnimationWriter(AnimationFormat format, const std::string& path,
                                                     const AnimationOptions& options) {
  switch (format) {
    case AnimationFormat::kApng: return OpenApngWriter(path, options);
    case AnimationFormat::kWebp: return OpenWebpWriter(path, options);
    case AnimationFormat::kMp4:
    case AnimationFormat::kWebm: return OpenVideoWriter(format, path, options);
  }
  // Every case above returns, so only a value outside the enumeration gets here.
  return nullptr;
}

const char* AnimationExtension(AnimationFormat format) {
  switch (format) {
    case AnimationFormat::kMp4: return "mp4";
    case AnimationFormat::kWebm: return "webm";
    case AnimationFormat::kApng: return "png";
    case AnimationFormat::kWebp: return "webp";
  }
  // As above, only a value outside the enumeration yields the empty extension.
  return "";
}

}  // namespace gleam::animation

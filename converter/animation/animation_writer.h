#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "converter/animation/frame_time.h"
#include "imaging/bitmap.h"

namespace gleam::animation {

enum class AnimationFormat { kMp4, kWebm, kApng, kWebp };

// The choices of one animated output, fixed when it is opened.
struct AnimationOptions {
  int width = 0;  // every picture has this size
  int height = 0;
  bool alpha = false;     // keep the pictures' transparency (APNG, WebP)
  int loop_count = 0;     // plays of the animation; 0 = forever (APNG, WebP)
  bool lossless = false;  // WebP lossless; for video the encoder's lossless mode
  int crf = -1;           // video: constant rate factor; -1 = the format's default
  int quality = 90;       // lossy WebP: 0..100
  Seconds picture_time;   // video: the duration of every picture (the stream's rate)
  bool sound = false;     // video: a sound stream fed by AddSound
};

// Sound fed to a video: interleaved stereo 16-bit samples at this rate.
inline constexpr int kSoundRate = 44100;

// A writer of one animated file, fed picture by picture. Memory stays flat however many
// pictures come: the encoded data goes to a temporary file. Finish puts the file in place by
// the rules of platform::OutputFile; a writer destroyed without Finish (an error, a cancelled
// run) leaves no file behind. Errors raise AnimationError.
class AnimationWriter {
 public:
  virtual ~AnimationWriter() = default;

  // One picture (24-bit, of the options' size) shown for `duration` (the video formats use
  // their fixed rate instead). `alpha` holds width * height bytes, row 0 at the top, when the
  // options keep transparency; empty means opaque.
  virtual void AddPicture(const imaging::Bitmap& picture, std::span<const std::uint8_t> alpha,
                          Seconds duration) = 0;
  // Sound that belongs to the pictures added so far (video with sound only; others ignore it).
  virtual void AddSound(std::span<const std::int16_t> samples) { (void)samples; }
  // Ends the file and puts it in place. False (and no file) when no picture was added.
  virtual bool Finish() = 0;
};

// Opens a writer for `path`. Raises AnimationError when the options do not fit the format or
// an encoder is missing.
std::unique_ptr<AnimationWriter> OpenAnimationWriter(AnimationFormat format, const std::string& path,
                                                     const AnimationOptions& options);

// "mp4", "webm", "png" (APNG) or "webp".
const char* AnimationExtension(AnimationFormat format);

}  // namespace gleam::animation

/*
 * Adapts the main window's Flash control to the run's CapturePlayer interface. Playing, seeking,
 * quality and plain painting go straight to the control, while alpha painting and the frame rate
 * go to the control's player. Sound goes through a SoundFollower held here: StartSound starts it
 * on that player and NextSound asks it for the samples of a number of frames.
 */
#pragma once

#include "converter/convert/run_interfaces.h"
#include "converter/movie/ui/shockwave_flash.h"
#include "player/render/sound_follower.h"

namespace gleam::convert {

// The run's off-screen player over the main window's `flash_capture` control, which plays
// on its own timer while the run waits.
class FlashCapturePlayer : public CapturePlayer {
 public:
  explicit FlashCapturePlayer(movie::TShockwaveFlash& control) : control_(control) {}

  void Play() override { control_.Play(); }
  void GotoFrame(std::int32_t frame) override { control_.GotoFrame(frame); }
  std::int32_t CurrentFrame() override { return control_.CurrentFrame(); }
  std::int32_t TotalFrames() override { return control_.TotalFrames(); }
  void SetQuality(player::StageQuality quality) override { control_.SetQuality(quality); }
  void PaintTo(imaging::Bitmap& canvas) override { control_.PaintTo(canvas); }
  bool PaintWithAlpha(imaging::Bitmap& canvas, std::vector<std::uint8_t>& alpha) override {
    control_.player().PaintWithAlpha(canvas, alpha);
    return true;
  }
  double FrameRate() override { return control_.player().FrameRate(); }
  bool StartSound() override { return sound_.Start(control_.player()); }
  std::vector<std::int16_t> NextSound(std::int32_t frames) override { return sound_.Next(frames); }

 private:
  // This is a reference, so the control must outlive this object.
  movie::TShockwaveFlash& control_;
  player::SoundFollower sound_;
};

}  // namespace gleam::convert

/*
 * Drives a second, sounding player alongside a capture: Start loads it at the capture's frame, and
 * Next ticks it to collect the sound.
 */
#include "player/render/sound_follower.h"

#include "player/media/media_summary.h"

namespace gleam::player {

bool SoundFollower::Start(const MoviePlayer& capture) {
  // Cleared first, so a failed start leaves Next returning nothing.
  player_.reset();
  if (!capture.ParsedMovie() ||
      media::SummariseMedia(*capture.ParsedMovie(), capture.FrameRate()).sounds.empty())
    return false;
  auto player = std::make_unique<MoviePlayer>();
  player->SetMediaProblemSink([](const std::string&) {});  // the capture's player reports them
  player->SetSoundEnabled(true);
  try {
    player->Load(capture.Movie());
  } catch (const std::exception&) {
    return false;
  }
  const int start = capture.CurrentFrame();
  // Going to the frame before and discarding that sound leaves the next tick to make frame
  // `start`'s sound.
  if (start > 0) {
    player->GotoFrame(start - 1);
    player->TakeSound();
  }
  player->Play();
  frames_ready_ = start == 0 ? 1 : 0;
  player_ = std::move(player);
  return true;
}

std::vector<std::int16_t> SoundFollower::Next(std::int32_t frames) {
  if (!player_) return {};
  for (int i = frames_ready_; i < frames; ++i) player_->Tick();
  frames_ready_ = 0;
  return player_->TakeSound();
}

}  // namespace gleam::player

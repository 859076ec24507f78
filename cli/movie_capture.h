#pragma once

#include <string>
#include <vector>

#include "converter/convert/run_interfaces.h"
#include "player/render/movie_player.h"
#include "player/render/sound_follower.h"

namespace gleam::cli {

// The capture player of a conversion over the SWF player. Time passes only when the run
// waits, by exactly the time it waits, so a run while the movie plays is reproducible.
class MovieCapture : public convert::CapturePlayer {
 public:
  explicit MovieCapture(player::MoviePlayer& player) : player_(player) {}

  void Play() override { player_.Play(); }
  void GotoFrame(std::int32_t frame) override { player_.GotoFrame(frame); }
  std::int32_t CurrentFrame() override { return player_.CurrentFrame(); }
  std::int32_t TotalFrames() override { return player_.TotalFrames(); }
  void SetQuality(player::StageQuality quality) override { player_.SetQuality(quality); }
  void PaintTo(imaging::Bitmap& canvas) override {
    if (player_.CurrentFrame() >= player_.FramesWithData()) ++pictures_beyond_data_;
    player_.Paint(canvas);
  }
  bool PaintWithAlpha(imaging::Bitmap& canvas, std::vector<std::uint8_t>& alpha) override {
    if (player_.CurrentFrame() >= player_.FramesWithData()) ++pictures_beyond_data_;
    player_.PaintWithAlpha(canvas, alpha);
    return true;
  }
  double FrameRate() override { return player_.FrameRate(); }
  bool StartSound() override { return sound_.Start(player_); }
  std::vector<std::int16_t> NextSound(std::int32_t frames) override { return sound_.Next(frames); }

  // Pictures drawn from frames that a cut-short movie's data does not reach.
  int pictures_beyond_data() const { return pictures_beyond_data_; }

  // Lets `milliseconds` of movie time pass (the movie moves on only while it plays).
  void PassTime(int milliseconds) { player_.AdvanceTime(milliseconds); }

 private:
  player::MoviePlayer& player_;
  int pictures_beyond_data_ = 0;
  player::SoundFollower sound_;
};

// Loads a movie for the command line. Throws CliError with one readable line for a missing,
// unreadable or non-SWF file. A movie that is cut short loads; unless `quiet_about_cut`,
// one line on standard error says so.
void LoadMovie(player::MoviePlayer& player, const std::string& path, bool quiet_about_cut = false);

// "none", "zlib" or "lzma" from the file's signature ("FWS", "CWS", "ZWS").
std::string CompressionOf(const std::string& path);

}  // namespace gleam::cli

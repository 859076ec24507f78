#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "player/render/movie_player.h"

namespace gleam::player {

// The mixed sound of a stretch of a movie that another player captures pictures of: a second
// player of the same movie plays from the capture's frame with its sound on, so that the
// capture's jumps and stops do not disturb the sound. The sound of a frame is made when
// playing shows it: frame 0 by the load, a later frame by the tick from the frame before.
class SoundFollower {
 public:
  // Starts at `capture`'s current frame. False (and no sound later) when the movie has no
  // sound or cannot be loaded again.
  bool Start(const MoviePlayer& capture);
  // The sound (44.1 kHz, interleaved stereo) of the next `frames` frames.
  std::vector<std::int16_t> Next(std::int32_t frames);

 private:
  std::unique_ptr<MoviePlayer> player_;
  int frames_ready_ = 0;  // frames whose sound the player holds already
};

}  // namespace gleam::player

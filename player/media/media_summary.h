#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/movie.h"

namespace gleam::media {

// What `info` tells of a movie's sounds and video streams.
struct SoundSummary {
  std::string kind;      // "event" (DefineSound) or "stream" (a timeline's stream sound)
  std::uint16_t id = 0;  // the character id of an event sound; the sprite id of a stream (0: root)
  std::string format;
  int rate = 0;
  bool stereo = false;
  double seconds = 0;
};

struct VideoSummary {
  std::uint16_t id = 0;
  std::string codec;
  int width = 0, height = 0;
  int frames = 0;  // frames the stream declares
  int frames_present = 0;
};

struct MediaSummary {
  std::vector<SoundSummary> sounds;
  std::vector<VideoSummary> videos;
};

// Event sounds and video streams in character id order, then the stream sounds of the root
// and of the sprites; lengths from the sample counts and, for streams, the frames that carry
// blocks at `frame_rate`.
MediaSummary SummariseMedia(const player::Movie& movie, double frame_rate);

}  // namespace gleam::media

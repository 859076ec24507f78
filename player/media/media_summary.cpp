/*
 * Builds the info listing of a movie's sounds and videos from its parsed characters and timelines,
 * without decoding any data. SummariseMedia walks every character id and describes event sounds
 * and videos directly. Sprites with a stream head go to StreamOf, and those results are held back
 * and appended after the event sounds, with the root's stream first.
 */
#include "player/media/media_summary.h"

#include <algorithm>
#include <variant>

#include "player/media/audio_decoder.h"
#include "player/media/video_decoder.h"

namespace gleam::media {
namespace {

// Expects timeline.stream_head to be set. A stream's length is the number of frames carrying a
// block divided by the frame rate: 120 such frames at 24 fps give 5 seconds. A frame rate of zero
// or below gives 0.
SoundSummary StreamOf(const player::Timeline& timeline, std::uint16_t id, double frame_rate) {
  const player::SoundStreamHead& head = *timeline.stream_head;
  SoundSummary summary;
  summary.kind = "stream";
  summary.id = id;
  summary.format = FormatNameOf(head.encoding.format);
  summary.rate = head.encoding.rate;
  summary.stereo = head.encoding.stereo;
  const auto blocks = std::count_if(timeline.frames.begin(), timeline.frames.end(),
                                    [](const player::Frame& f) { return !f.stream_block.empty(); });
  summary.seconds = frame_rate > 0 ? static_cast<double>(blocks) / frame_rate : 0;
  return summary;
}

}  // namespace

MediaSummary SummariseMedia(const player::Movie& movie, double frame_rate) {
  MediaSummary summary;
  std::vector<SoundSummary> streams;
  if (movie.root().stream_head) streams.push_back(StreamOf(movie.root(), 0, frame_rate));
  // The counter is 32-bit so the loop can pass 0xFFFF and end; a 16-bit counter would wrap to 0
  // and never stop.
  for (std::uint32_t id = 0; id <= 0xFFFF; ++id) {
    const player::Character* character = movie.Find(static_cast<std::uint16_t>(id));
    if (!character) continue;
    if (const auto* sound = std::get_if<player::SoundCharacter>(character)) {
      SoundSummary s;
      s.kind = "event";
      s.id = static_cast<std::uint16_t>(id);
      s.format = FormatNameOf(sound->encoding.format);
      s.rate = sound->encoding.rate;
      s.stereo = sound->encoding.stereo;
      // Length comes from the declared sample count at the declared rate: 88200 samples at 44100
      // Hz give 2 seconds.
      s.seconds = static_cast<double>(sound->sample_count) / sound->encoding.rate;
      summary.sounds.push_back(s);
    } else if (const auto* video = std::get_if<player::VideoCharacter>(character)) {
      VideoSummary v;
      v.id = static_cast<std::uint16_t>(id);
      v.codec = VideoCodecLabelOf(video->codec);
      v.width = video->width;
      v.height = video->height;
      v.frames = video->frame_count;
      v.frames_present = static_cast<int>(std::count_if(video->frames.begin(), video->frames.end(),
                                                        [](const auto& f) { return !f.empty(); }));
      summary.videos.push_back(v);
    } else if (const auto* sprite = std::get_if<player::SpriteCharacter>(character)) {
      if (sprite->timeline.stream_head)
        streams.push_back(StreamOf(sprite->timeline, static_cast<std::uint16_t>(id), frame_rate));
    }
  }
  summary.sounds.insert(summary.sounds.end(), streams.begin(), streams.end());
  return summary;
}

}  // namespace gleam::media

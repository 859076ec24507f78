#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "player/media/audio_decoder.h"
#include "player/media/sound_transform.h"
#include "player/sound.h"

namespace gleam::media {

// Who a sound belongs to, for the Sound object's per-clip transform and stop: the clip's
// timeline instance; nullptr stands for the whole movie.
using SoundOwner = const void*;

// Mixes event sounds and stream sounds into one 44.1 kHz stereo stream.
class Mixer {
 public:
  // Starts an event sound: `sound` is its decoded data; the sound info gives in and out
  // points, loops and the envelope; `offset_frames` skips into the sound (a script's start
  // offset).
  void StartEvent(std::shared_ptr<const StereoSamples> sound, std::uint16_t character, SoundOwner owner,
                  const player::SoundInfo& info, std::size_t offset_frames = 0);
  bool IsPlaying(std::uint16_t character) const;
  void StopCharacter(std::uint16_t character);
  void StopOwner(SoundOwner owner);  // nullptr: every sound
  void StopAll();

  // Streams: `key` names one stream (a timeline instance). Samples queue until mixed; a
  // stream keeps at most one frame's samples ahead of the picture (see Mix).
  void FeedStream(const void* key, SoundOwner owner, const StereoSamples& samples);
  void ResetStream(const void* key);
  void StopStreams();
  std::size_t StreamQueued(const void* key) const;

  void SetTransform(SoundOwner owner, const SoundTransform& transform);
  SoundTransform Transform(SoundOwner owner) const;
  // Every owner's transform at once (the movie's under nullptr); the others go.
  void ReplaceTransforms(const std::vector<std::pair<SoundOwner, SoundTransform>>& transforms);
  // Milliseconds into the newest sound of `owner` (of any owner for nullptr); 0 when none.
  double PositionMs(SoundOwner owner) const;

  // Appends `frames` stereo frames of the mix to `out`. A stream whose samples before its
  // newest block would play for more than half of `frames` (it ran ahead of the picture)
  // drops the oldest of them first, so that the newest block starts within half a frame.
  void Mix(std::size_t frames, StereoSamples& out);
  std::size_t voice_count() const { return voices_.size(); }

 private:
  struct Voice {
    std::shared_ptr<const StereoSamples> sound;
    std::uint16_t character = 0;
    SoundOwner owner = nullptr;
    std::size_t start = 0, end = 0;  // frames of one pass
    std::size_t position = 0;        // next frame
    int loops_left = 1;
    std::size_t played = 0;  // frames since the start, for the envelope
    std::vector<player::SoundEnvelopePoint> envelope;
    std::size_t envelope_index = 0;
    std::uint64_t serial = 0;
  };
  struct Stream {
    SoundOwner owner = nullptr;
    std::deque<std::int16_t> queue;  // interleaved
    std::size_t newest_block = 0;    // samples of the block fed since the last mix
  };
  struct Gains {
    float ll, lr, rr, rl;
  };
  Gains GainsOf(SoundOwner owner) const;
  void MixVoice(Voice& voice, std::size_t frames, std::vector<float>& accumulator) const;

  std::vector<Voice> voices_;
  std::unordered_map<const void*, Stream> streams_;
  std::unordered_map<SoundOwner, SoundTransform> transforms_;
  std::uint64_t next_serial_ = 0;
  std::vector<float> accumulator_;
};

}  // namespace gleam::media

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "player/media/media_error.h"
#include "player/media/mixer.h"
#include "player/movie.h"
#include "player/stage.h"

namespace gleam::media {

// The sound of one playing movie: listens to the frames its timelines enter, starts their
// event sounds, queues their stream blocks, and mixes one frame interval of sound per call
// of MixFrame. Problems (a missing codec, corrupt data) go to `problems`, each once; the
// sound concerned stays silent.
class MovieSound : public player::FrameListener {
 public:
  MovieSound(const player::Movie& movie, double frame_rate, ProblemReport& problems);

  // Treats the frames the stage shows now as entered (a movie just loaded).
  void EnterShownFrames(const player::Stage& stage);
  void FrameEntered(const player::SpriteInstance& instance) override;
  // The timeline jumped (a go-to from outside): streams start again from the next frame.
  void TimelineJumped() {
    mixer_.StopStreams();
    streams_.clear();
  }

  // Appends one frame interval of the mix to `out` (the intervals alternate in length so
  // that the sound keeps the frame rate exactly).
  void MixFrame(StereoSamples& out);

  // What the Sound object of scripts does, for the script engine to call.
  // Starts sound character `character` (a DefineSound) for `owner`, `offset_seconds` into
  // it, `loops` times. False when the id names no playable sound.
  bool StartSound(std::uint16_t character, SoundOwner owner, double offset_seconds = 0, int loops = 1);
  void StopSounds(SoundOwner owner) { mixer_.StopOwner(owner); }  // nullptr: all sounds
  void StopSound(std::uint16_t character) { mixer_.StopCharacter(character); }
  void SetTransform(SoundOwner owner, const SoundTransform& transform) {
    mixer_.SetTransform(owner, transform);
  }
  SoundTransform Transform(SoundOwner owner) const { return mixer_.Transform(owner); }
  void SetVolume(SoundOwner owner, double volume);
  void SetPan(SoundOwner owner, double pan);
  double PositionMs(SoundOwner owner) const { return mixer_.PositionMs(owner); }
  double DurationMs(std::uint16_t character);
  // A button's sound for a state change (ButtonSounds' transition indexes).
  void PlayButtonSound(std::uint16_t button, int transition, SoundOwner owner);

  Mixer& mixer() { return mixer_; }

 private:
  struct Stream {
    std::unique_ptr<AudioDecoder> decoder;
    int last_frame = -2;
    bool failed = false;
  };
  void Start(const player::SoundStart& start, SoundOwner owner);
  void FeedStream(const player::SpriteInstance& instance, const player::Frame& frame);
  // The decoded samples of a DefineSound (cached; empty when it cannot be decoded).
  std::shared_ptr<const StereoSamples> Decoded(std::uint16_t character);

  const player::Movie& movie_;
  double frame_rate_;
  ProblemReport& problems_;
  Mixer mixer_;
  std::unordered_map<std::uint16_t, std::shared_ptr<const StereoSamples>> decoded_;
  std::unordered_map<const void*, Stream> streams_;
  std::uint64_t frames_mixed_ = 0;
  StereoSamples scratch_;
};

// Decodes a DefineSound to 44.1 kHz stereo, trimmed to its sample count. Throws MediaError
// when its codec is missing; corrupt data gives what could be decoded and a problem text.
StereoSamples DecodeSound(const player::SoundCharacter& sound, std::string* problem = nullptr);

}  // namespace gleam::media

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "player/media/media_error.h"
#include "player/media/mixer.h"
#include "player/movie.h"
#include "player/script_sounds.h"
#include "player/stage.h"

namespace gleam::media {

// The sound of one playing movie: listens to the frames its timelines enter, starts their
// event sounds, queues their stream blocks, and mixes one frame interval of sound per call
// of MixFrame. Problems (a missing codec, corrupt data) go to `problems`, each once; the
// sound concerned stays silent.
class MovieSound : public player::FrameListener, public player::ScriptSoundListener {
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

  // --- player::ScriptSoundListener: the sounds scripts start ---
  void ScriptSoundStarted(const player::ScriptSoundStart& start) override;
  void ScriptSoundStopped(player::ScriptSoundHandle handle) override {
    mixer_.StopOwner(player::ScriptSounds::MixerKey(handle));
  }
  void AllSoundsStopped() override { mixer_.StopAll(); }
  // The volume, pan and transform settings now in effect, from ScriptSounds::EffectiveTransforms.
  void ApplyTransforms(const std::vector<std::pair<const void*, SoundTransform>>& transforms) {
    mixer_.ReplaceTransforms(transforms);
  }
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
  // The decoded samples of a DefineSound of `movie` (the player's own when null; cached;
  // empty when it cannot be decoded).
  std::shared_ptr<const StereoSamples> Decoded(std::uint16_t character, const player::Movie* movie = nullptr);

  const player::Movie& movie_;
  double frame_rate_;
  ProblemReport& problems_;
  Mixer mixer_;
  std::map<std::pair<const player::Movie*, std::uint16_t>, std::shared_ptr<const StereoSamples>> decoded_;
  std::unordered_map<const void*, Stream> streams_;
  std::uint64_t frames_mixed_ = 0;
  StereoSamples scratch_;
};

// Decodes a DefineSound to 44.1 kHz stereo, trimmed to its sample count. Throws MediaError
// when its codec is missing; corrupt data gives what could be decoded and a problem text.
StereoSamples DecodeSound(const player::SoundCharacter& sound, std::string* problem = nullptr);

}  // namespace gleam::media

#pragma once

// Plays a test movie's sound the way the player does: the stage steps frame by frame and
// the movie's sound mixes one frame interval per frame.

#include <memory>
#include <vector>

#include "player/media/movie_sound.h"
#include "player/movie.h"
#include "player/stage.h"
#include "tests/support/swf_writer.h"

namespace gleam::media_test {

struct PlayedSound {
  std::unique_ptr<player::Movie> movie;
  std::unique_ptr<player::Stage> stage;
  media::ProblemReport problems;
  std::unique_ptr<media::MovieSound> sound;
  media::StereoSamples samples;

  explicit PlayedSound(const test_support::Bytes& swf) {
    movie = player::Movie::Parse(swf);
    stage = std::make_unique<player::Stage>(*movie);
    stage->Start();
    sound = std::make_unique<media::MovieSound>(*movie, movie->header().frame_rate, problems);
    stage->SetFrameListener(sound.get());
    stage->script_sounds().SetListener(sound.get());
    sound->EnterShownFrames(*stage);
    Mix();
  }
  // Plays `frames` more frames.
  void Play(int frames) {
    for (int i = 0; i < frames; ++i) {
      stage->Advance();
      Mix();
    }
  }
  void Mix() {
    sound->ApplyTransforms(stage->script_sounds().EffectiveTransforms());
    sound->MixFrame(samples);
  }
  std::size_t frames() const { return samples.size() / 2; }
  int left(std::size_t i) const { return samples[2 * i]; }
  int right(std::size_t i) const { return samples[2 * i + 1]; }
};

}  // namespace gleam::media_test

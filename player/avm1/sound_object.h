#pragma once

#include <cstdint>

#include "player/avm1/object.h"
#include "player/script_sounds.h"

namespace gleam::player {
class Movie;
}

namespace gleam::avm1 {

class StageEngine;

// A Sound object: the clip it controls, the library sound attached to it and the sound
// its last start began.
class SoundObject final : public Object {
 public:
  explicit SoundObject(Object* proto) : Object(proto) {}
  void Trace(Tracer& tracer) override;

  bool whole_movie = true;            // made without a target
  player::DisplayObjectId owner = 0;  // the target clip, 0 when it named none
  const player::Movie* movie = nullptr;
  std::uint16_t character = 0;
  player::ScriptSoundHandle handle = 0;
  double loaded_bytes = -1;  // of loadSound; negative for none
  Value id3;
};

void InstallSoundClass(StageEngine& stage);
// The Sound objects whose sounds ended since the last frame get their onSoundComplete; the
// stage engine calls this as each frame starts.
void DispatchSoundCompletions(StageEngine& stage);

}  // namespace gleam::avm1

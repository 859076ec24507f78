#pragma once

#include "player/avm2/vm.h"

namespace gleam::avm2 {

// flash.media's Sound, SoundChannel, SoundMixer, SoundTransform and ID3Info.
void InstallMediaClasses(VM& vm, ClassObject* dispatcher);
// The channels whose sounds ended since the last frame get their soundComplete event; the
// stage engine calls this as each frame starts.
void DispatchSoundCompletions(VM& vm);

}  // namespace gleam::avm2

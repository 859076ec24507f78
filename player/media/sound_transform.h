#pragma once

#include "player/sound.h"

namespace gleam::media {

// What a Sound object sets for the sounds of its owner (see player::SoundTransform).
using SoundTransform = player::SoundTransform;

}  // namespace gleam::media

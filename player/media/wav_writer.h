#pragma once

#include <string>

#include "player/media/audio_decoder.h"

namespace gleam::media {

// Writes 44.1 kHz stereo 16-bit samples as a RIFF WAVE file. Throws MediaError when the
// file cannot be written completely.
void WriteWav(const std::string& path, const StereoSamples& samples);

}  // namespace gleam::media

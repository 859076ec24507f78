#pragma once

// Sound and video made with FFmpeg's encoders for test movies.

#include <cstdint>
#include <vector>

#include "tests/support/swf_writer.h"

namespace gleam::test_support {

// True when Debian's FFmpeg has the encoder.
bool HasEncoder(const char* name);

// Encodes 16-bit samples (interleaved when `channels` is 2) with `encoder`; one entry per
// packet. Missing trailing samples of the last frame are padded with silence.
std::vector<Bytes> EncodeAudio(const char* encoder, int rate, int channels,
                               const std::vector<std::int16_t>& samples);

// Encodes one solid colour (0xRRGGBB) per frame with `encoder`, a key frame every
// `key_interval` frames.
std::vector<Bytes> EncodeVideo(const char* encoder, int width, int height,
                               const std::vector<std::uint32_t>& colours, int key_interval);

// A sine tone of `frequency` Hz at `rate`, amplitude `amplitude`, `count` samples (mono).
std::vector<std::int16_t> Tone(double frequency, int rate, int count, double amplitude = 12000);

Bytes Concat(const std::vector<Bytes>& packets);

}  // namespace gleam::test_support

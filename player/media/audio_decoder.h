#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/sound.h"

namespace gleam::media {

// The mix rate: every sound is turned into 44.1 kHz stereo.
inline constexpr int kMixRate = 44100;

// Samples of the mix: interleaved left, right, signed 16-bit.
using StereoSamples = std::vector<std::int16_t>;

// The FFmpeg decoder's name for a sound encoding ("mp3", "adpcm_swf", ...).
const char* CodecNameOf(const player::SoundEncoding& encoding);
// A readable name of the format ("MP3", "ADPCM", ...).
const char* FormatNameOf(player::SoundFormat format);

// Decodes the data of one sound (an event sound's whole data, or the blocks of a stream one
// after another) into 44.1 kHz stereo. A decoder keeps its state between calls, as a stream
// needs. Throws MediaError when the codec is missing; corrupt data ends a call's output
// early and is told by problem().
class AudioDecoder {
 public:
  explicit AudioDecoder(const player::SoundEncoding& encoding);
  ~AudioDecoder();
  AudioDecoder(const AudioDecoder&) = delete;
  AudioDecoder& operator=(const AudioDecoder&) = delete;

  // Appends the samples decoded from `data` to `out`.
  void Decode(const std::uint8_t* data, std::size_t size, StereoSamples& out);
  // Appends what the decoder and the resampler still hold.
  void Flush(StereoSamples& out);
  // The last problem met in the data, or empty.
  const std::string& problem() const { return problem_; }

 private:
  struct State;
  void DecodePacket(const std::uint8_t* data, std::size_t size, StereoSamples& out);
  void ReceiveFrames(StereoSamples& out);
  std::unique_ptr<State> state_;
  player::SoundEncoding encoding_;
  std::string problem_;
};

}  // namespace gleam::media

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace gleam::player {

// SoundFormat codes of the sound tags.
enum class SoundFormat : std::uint8_t {
  kPcmNativeEndian = 0,  // little-endian on every platform that wrote SWF
  kAdpcm = 1,
  kMp3 = 2,
  kPcmLittleEndian = 3,
  kNellymoser16k = 4,
  kNellymoser8k = 5,
  kNellymoser = 6,
  kG711ALaw = 7,
  kG711MuLaw = 8,
  kSpeex = 11,
};

// How a sound's samples are stored: format, rate, sample size and channels.
struct SoundEncoding {
  SoundFormat format = SoundFormat::kPcmLittleEndian;
  int rate = 44100;  // samples per second per channel, the format's own rate where it has one
  bool sixteen_bit = true;
  bool stereo = false;
};

// DefineSound: an event sound's whole data. MP3 data starts with its seek samples.
struct SoundCharacter {
  SoundEncoding encoding;
  std::uint32_t sample_count = 0;
  std::vector<std::uint8_t> data;
};

struct SoundEnvelopePoint {
  std::uint32_t position = 0;  // in 44.1 kHz samples from the sound's start
  std::uint16_t left = 32768;  // 0..32768
  std::uint16_t right = 32768;
};

// SOUNDINFO of StartSound, StartSound2 and DefineButtonSound.
struct SoundInfo {
  bool sync_stop = false;
  bool sync_no_multiple = false;
  std::optional<std::uint32_t> in_point;   // in 44.1 kHz samples
  std::optional<std::uint32_t> out_point;  // in 44.1 kHz samples
  std::uint16_t loops = 1;                 // plays; 0 is read as 1
  std::vector<SoundEnvelopePoint> envelope;
};

// StartSound names its sound by character id, StartSound2 by class name (SymbolClass).
struct SoundStart {
  std::uint16_t character = 0;
  std::string class_name;
  SoundInfo info;
};

// SoundStreamHead and SoundStreamHead2 of a timeline.
struct SoundStreamHead {
  SoundEncoding encoding;
  std::uint16_t samples_per_block = 0;
  std::int16_t latency_seek = 0;  // MP3 only
};

// DefineButtonSound: the sounds of a button's four state changes.
struct ButtonSounds {
  static constexpr int kOverUpToIdle = 0, kIdleToOverUp = 1, kOverUpToOverDown = 2, kOverDownToOverUp = 3;
  std::optional<SoundStart> transitions[4];
};

// What a script's Sound object or SoundTransform sets for the sounds it controls: volume and
// the four channel gains (pan is a transform), each 0..100 as scripts give them.
struct SoundTransform {
  double volume = 100;
  double left_to_left = 100, left_to_right = 0;
  double right_to_right = 100, right_to_left = 0;

  // Pan -100 (left only) .. 100 (right only): the other side is turned down.
  static SoundTransform Pan(double pan, double volume = 100) {
    SoundTransform t;
    t.volume = volume;
    if (pan > 0) t.left_to_left = 100 - pan;
    if (pan < 0) t.right_to_right = 100 + pan;
    return t;
  }
  double pan() const {
    if (left_to_left < 100) return 100 - left_to_left;
    if (right_to_right < 100) return right_to_right - 100;
    return 0;
  }
  bool identity() const {
    return volume == 100 && left_to_left == 100 && left_to_right == 0 && right_to_right == 100 &&
           right_to_left == 0;
  }
  // This transform heard through `outer` (a parent clip's, the movie's).
  SoundTransform Then(const SoundTransform& outer) const {
    const SoundTransform& o = outer;
    SoundTransform t;
    t.volume = volume * o.volume / 100;
    t.left_to_left = (o.left_to_left * left_to_left + o.right_to_left * left_to_right) / 100;
    t.left_to_right = (o.left_to_right * left_to_left + o.right_to_right * left_to_right) / 100;
    t.right_to_right = (o.right_to_right * right_to_right + o.left_to_right * right_to_left) / 100;
    t.right_to_left = (o.right_to_left * right_to_right + o.left_to_left * right_to_left) / 100;
    return t;
  }
};

// Sound tables of a movie beside its dictionary.
struct MovieSoundTables {
  std::unordered_map<std::uint16_t, ButtonSounds> button_sounds;  // by button id
};

}  // namespace gleam::player

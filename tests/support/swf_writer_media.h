#pragma once

// Test movie pieces for sound and video: tag bodies to hand to RawTag with the tag code
// (DefineSound 14, StartSound 15, SoundStreamHead 18, SoundStreamBlock 19,
// SoundStreamHead2 45, DefineVideoStream 60, VideoFrame 61, StartSound2 89).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/swf_writer.h"

namespace gleam::test_support {

// Format, rate code (0 5.5 kHz, 1 11 kHz, 2 22 kHz, 3 44 kHz), 16-bit and stereo flags.
struct SwfSoundFormat {
  int format = 3;
  int rate_code = 3;
  bool sixteen_bit = true;
  bool stereo = false;
};

struct SwfEnvelopePoint {
  std::uint32_t position = 0;
  std::uint16_t left = 32768, right = 32768;
};

// SOUNDINFO.
struct SwfSoundInfo {
  bool sync_stop = false;
  bool no_multiple = false;
  std::optional<std::uint32_t> in_point, out_point;
  std::optional<std::uint16_t> loops;
  std::vector<SwfEnvelopePoint> envelope;
};

Bytes EncodeDefineSound(std::uint16_t id, const SwfSoundFormat& format, std::uint32_t sample_count,
                        const Bytes& data);
Bytes EncodeStartSound(std::uint16_t id, const SwfSoundInfo& info);
Bytes EncodeStartSound2(const std::string& class_name, const SwfSoundInfo& info);
Bytes EncodeSoundStreamHead(const SwfSoundFormat& format, std::uint16_t samples_per_block,
                            std::int16_t latency_seek = 0);
Bytes EncodeDefineVideoStream(std::uint16_t id, std::uint16_t frames, std::uint16_t width,
                              std::uint16_t height, int deblocking, bool smoothing, int codec);
Bytes EncodeVideoFrame(std::uint16_t id, std::uint16_t frame, const Bytes& data);
// SymbolClass (tag 76) with one entry.
Bytes EncodeSymbolClass(std::uint16_t id, const std::string& name);

}  // namespace gleam::test_support

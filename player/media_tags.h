#pragma once

#include "player/tag_reader.h"

namespace gleam::player {

// Readers of the sound and video tags, dispatched from ReadTags like the core tags.
enum MediaTagCode : std::uint16_t {
  kDefineSound = 14,
  kStartSound = 15,
  kDefineButtonSound = 17,
  kSoundStreamHead = 18,
  kSoundStreamBlock = 19,
  kSoundStreamHead2 = 45,
  kDefineVideoStream = 60,
  kVideoFrame = 61,
  kStartSound2 = 89,
};

// Limits on hostile input: the decoded length of one sound and the frames of one video.
inline constexpr std::uint32_t kMaxSoundSamples = 44100u * 60u * 30u;

void DefineSound(TagContext& context, SwfReader& reader);
void DefineButtonSound(TagContext& context, SwfReader& reader);
void DefineVideoStream(TagContext& context, SwfReader& reader);

void StartSound(TagContext& context, SwfReader& reader);
void StartSound2(TagContext& context, SwfReader& reader);
void ReadSoundStreamHead(TagContext& context, SwfReader& reader);
void SoundStreamBlock(TagContext& context, SwfReader& reader);
void VideoFrame(TagContext& context, SwfReader& reader);

}  // namespace gleam::player

#include "player/media_tags.h"

#include <algorithm>
#include <variant>

#include "player/swf_reader.h"

namespace gleam::player {
namespace {

constexpr int kRates[4] = {5512, 11025, 22050, 44100};

std::vector<std::uint8_t> Remaining(SwfReader& reader) {
  std::vector<std::uint8_t> bytes(reader.current(), reader.current() + reader.remaining());
  reader.Skip(reader.remaining());
  return bytes;
}

// The format, rate, size and type bits shared by DefineSound and the stream heads.
SoundEncoding ReadEncoding(SwfReader& reader) {
  SoundEncoding encoding;
  encoding.format = static_cast<SoundFormat>(reader.UB(4));
  encoding.rate = kRates[reader.UB(2)];
  encoding.sixteen_bit = reader.UB(1) != 0;
  encoding.stereo = reader.UB(1) != 0;
  // Formats with a rate of their own: the rate bits do not apply.
  if (encoding.format == SoundFormat::kNellymoser16k || encoding.format == SoundFormat::kSpeex)
    encoding.rate = 16000;
  if (encoding.format == SoundFormat::kNellymoser8k) encoding.rate = 8000;
  return encoding;
}

// SOUNDINFO.
SoundInfo ReadSoundInfo(SwfReader& reader) {
  SoundInfo info;
  reader.UB(2);  // reserved
  info.sync_stop = reader.UB(1) != 0;
  info.sync_no_multiple = reader.UB(1) != 0;
  const bool has_envelope = reader.UB(1) != 0;
  const bool has_loops = reader.UB(1) != 0;
  const bool has_out_point = reader.UB(1) != 0;
  const bool has_in_point = reader.UB(1) != 0;
  if (has_in_point) info.in_point = reader.U32();
  if (has_out_point) info.out_point = reader.U32();
  if (has_loops) info.loops = std::max<std::uint16_t>(1, reader.U16());
  if (has_envelope) {
    const int count = reader.U8();
    for (int i = 0; i < count; ++i) {
      SoundEnvelopePoint point;
      point.position = reader.U32();
      point.left = reader.U16();
      point.right = reader.U16();
      info.envelope.push_back(point);
    }
  }
  return info;
}

// Sound and video tags that are cut short or malformed are dropped without failing the
// movie: players play such movies silently. What the tag read before the fault is kept
// where the reader says so.
template <typename Read>
void Tolerant(Read read) {
  try {
    read();
  } catch (const SwfError&) {
  }
}

}  // namespace

// --- definitions ---

void DefineSound(TagContext& context, SwfReader& reader) {
  Tolerant([&] {
    const std::uint16_t id = reader.U16();
    SoundCharacter sound;
    sound.encoding = ReadEncoding(reader);
    sound.sample_count = reader.U32();
    sound.data = Remaining(reader);
    context.movie.Define(id, std::move(sound));
  });
}

void DefineButtonSound(TagContext& context, SwfReader& reader) {
  Tolerant([&] {
    const std::uint16_t button = reader.U16();
    ButtonSounds sounds;
    for (auto& transition : sounds.transitions) {
      if (reader.AtEnd()) break;
      const std::uint16_t character = reader.U16();
      if (character == 0) continue;
      transition = SoundStart{character, {}, ReadSoundInfo(reader)};
    }
    context.movie.mutable_sound_tables().button_sounds.try_emplace(button, std::move(sounds));
  });
}

void DefineVideoStream(TagContext& context, SwfReader& reader) {
  Tolerant([&] {
    const std::uint16_t id = reader.U16();
    VideoCharacter video;
    video.frame_count = reader.U16();
    video.width = reader.U16();
    video.height = reader.U16();
    reader.UB(4);  // reserved
    video.deblocking = static_cast<std::uint8_t>(reader.UB(3));
    video.smoothing = reader.UB(1) != 0;
    video.codec = reader.U8();
    video.frames.resize(video.frame_count);
    context.movie.Define(id, std::move(video));
  });
}

// --- control tags ---

void StartSound(TagContext& context, SwfReader& reader) {
  Tolerant([&] {
    SoundStart start;
    start.character = reader.U16();
    start.info = ReadSoundInfo(reader);
    context.pending.sounds.push_back(std::move(start));
  });
}

void StartSound2(TagContext& context, SwfReader& reader) {
  Tolerant([&] {
    SoundStart start;
    start.class_name = reader.String();
    start.info = ReadSoundInfo(reader);
    context.pending.sounds.push_back(std::move(start));
  });
}

// SoundStreamHead and SoundStreamHead2 read alike; the first of a timeline holds.
void ReadSoundStreamHead(TagContext& context, SwfReader& reader) {
  if (context.timeline.stream_head) return;
  // A head cut short after its stream format still gives a playable stream.
  SoundStreamHead head;
  Tolerant([&] {
    reader.UB(4);  // reserved
    reader.UB(4);  // the playback rate, size and type: a hint for the player's output
    head.encoding = ReadEncoding(reader);
    context.timeline.stream_head = head;
    head.samples_per_block = reader.U16();
    if (head.encoding.format == SoundFormat::kMp3 && reader.remaining() >= 2)
      head.latency_seek = reader.S16();
    context.timeline.stream_head = head;
  });
}

void SoundStreamBlock(TagContext& context, SwfReader& reader) {
  // One block a frame; a second block in the same frame continues the first.
  const std::vector<std::uint8_t> block = Remaining(reader);
  context.pending.stream_block.insert(context.pending.stream_block.end(), block.begin(), block.end());
}

void VideoFrame(TagContext& context, SwfReader& reader) {
  Tolerant([&] {
    const std::uint16_t id = reader.U16();
    const std::uint16_t frame = reader.U16();
    Character* character = context.movie.FindMutable(id);
    auto* video = character ? std::get_if<VideoCharacter>(character) : nullptr;
    if (!video || frame >= video->frames.size()) return;
    video->frames[frame] = Remaining(reader);
  });
}

}  // namespace gleam::player

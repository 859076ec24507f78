/*
 * Decodes sound characters and drives the Mixer for one movie. FrameEntered is the entry point for
 * each timeline frame: it starts the frame's event sounds through Start and feeds its stream block
 * through FeedStream. Decoded caches each character's samples for those calls and for script
 * sounds. MixFrame then pulls one frame interval of mixed output, sized from the running count of
 * frames mixed so far.
 */
#include "player/media/movie_sound.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

namespace gleam::media {
namespace {

// Event sounds longer than this are cut: a hostile sample count or rate cannot fill memory.
constexpr std::size_t kMaxEventFrames = static_cast<std::size_t>(kMixRate) * 60 * 10;

}  // namespace

StereoSamples DecodeSound(const player::SoundCharacter& sound, std::string* problem) {
  AudioDecoder decoder(sound.encoding);
  const std::uint8_t* data = sound.data.data();
  std::size_t size = sound.data.size();
  std::size_t skip_frames = 0;
  if (sound.encoding.format == player::SoundFormat::kMp3) {
    // MP3SOUNDDATA: SeekSamples, then the frames.
    if (size < 2) return {};
    // SeekSamples is a signed little-endian 16-bit count at the source rate; it is rescaled to
    // mix-rate frames, e.g. 1152 at 22050 Hz becomes 2304 at 44100 Hz. Zero and negative values
    // skip nothing.
    const auto seek = static_cast<std::int16_t>(data[0] | (data[1] << 8));
    if (seek > 0)
      skip_frames = static_cast<std::size_t>(std::llround(seek * double{kMixRate} / sound.encoding.rate));
    data += 2;
    size -= 2;
  }
  StereoSamples samples;
  decoder.Decode(data, size, samples);
  decoder.Flush(samples);
  // The problem text is overwritten with the decoder's, even when that is empty.
  if (problem) *problem = decoder.problem();
  std::size_t frames = samples.size() / 2;
  // The declared sample count scaled to the mix rate; 0 means no declared length, so only the skip
  // and the ten-minute cap trim the result.
  const std::size_t expected = static_cast<std::size_t>(
      std::llround(static_cast<double>(sound.sample_count) * kMixRate / sound.encoding.rate));
  skip_frames = std::min(skip_frames, frames);
  // E.g. 10000 frames decoded, 2304 skipped and 5000 expected keeps 5000 frames; skip_frames was
  // clamped above so the subtraction cannot wrap.
  frames = std::min({frames - skip_frames, expected > 0 ? expected : frames - skip_frames, kMaxEventFrames});
  if (skip_frames > 0)
    samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(skip_frames * 2));
  samples.resize(frames * 2);
  samples.shrink_to_fit();
  return samples;
}

MovieSound::MovieSound(const player::Movie& movie, double frame_rate, ProblemReport& problems)
    : movie_(movie), frame_rate_(frame_rate > 0 ? frame_rate : 12.0), problems_(problems) {}

void MovieSound::EnterShownFrames(const player::Stage& stage) {
  // Depth first, as the stage enters them: children before nothing else is needed here.
  struct Walker {
    MovieSound& sound;
    // Each instance's own frame is entered before its children's, in the order of its objects map.
    void Visit(const player::SpriteInstance& instance) {
      sound.FrameEntered(instance);
      for (const auto& [depth, object] : instance.objects)
        if (object.sprite) Visit(*object.sprite);
    }
  };
  Walker{*this}.Visit(stage.root());
}

void MovieSound::FrameEntered(const player::SpriteInstance& instance) {
  const auto& frames = instance.timeline->frames;
  // A current frame outside the timeline enters nothing.
  if (instance.current_frame < 0 || static_cast<std::size_t>(instance.current_frame) >= frames.size()) return;
  const player::Frame& frame = frames[static_cast<std::size_t>(instance.current_frame)];
  for (const player::SoundStart& start : frame.sounds) Start(start, &instance);
  if (instance.timeline->stream_head) FeedStream(instance, frame);
}

void MovieSound::Start(const player::SoundStart& start, SoundOwner owner) {
  std::uint16_t character = start.character;
  if (!start.class_name.empty()) {
    // SymbolClass entries of the root timeline bind class names to characters.
    std::optional<std::uint16_t> found;
    // The first matching entry, in frame order, wins.
    for (const player::Frame& frame : movie_.root().frames)
      for (const auto& entry : frame.symbol_classes)
        if (!found && entry.class_name == start.class_name) found = entry.character;
    if (!found) {
      problems_.Report("StartSound2 names the class \"" + start.class_name + "\", which no sound exports");
      return;
    }
    character = *found;
  }
  // A stop entry only stops every voice of that character and starts nothing.
  if (start.info.sync_stop) {
    mixer_.StopCharacter(character);
    return;
  }
  // With no-multiple set, a character already playing is not started again.
  if (start.info.sync_no_multiple && mixer_.IsPlaying(character)) return;
  mixer_.StartEvent(Decoded(character), character, owner, start.info);
}

void MovieSound::FeedStream(const player::SpriteInstance& instance, const player::Frame& frame) {
  const player::SoundStreamHead& head = *instance.timeline->stream_head;
  // The instance pointer keys both this record and the mixer's stream, and is also the stream's
  // owner, so the clip's transform applies to it.
  Stream& stream = streams_[&instance];
  // A frame that does not follow the last one fed (a loop or a go-to) starts the stream
  // again, so that the sound stays with the picture.
  if (stream.last_frame + 1 != instance.current_frame) {
    mixer_.ResetStream(&instance);
    stream.decoder.reset();
  }
  // Updated even when the block is empty or decoding failed, so the next frame still counts as
  // following this one.
  stream.last_frame = instance.current_frame;
  if (frame.stream_block.empty() || stream.failed) return;
  if (!stream.decoder) {
    try {
      stream.decoder = std::make_unique<AudioDecoder>(head.encoding);
    } catch (const MediaError& error) {
      // Once set, no decoder is tried again for this stream, so the codec error is reported once.
      stream.failed = true;
      problems_.Report(error.what());
      return;
    }
  }
  const std::uint8_t* data = frame.stream_block.data();
  std::size_t size = frame.stream_block.size();
  if (head.encoding.format == player::SoundFormat::kMp3) {
    // MP3STREAMSOUNDDATA: SampleCount, SeekSamples, then the frames.
    if (size < 4) return;
    data += 4;
    size -= 4;
  }
  // scratch_ is reused for every block; the mixer takes its samples during the FeedStream call.
  scratch_.clear();
  stream.decoder->Decode(data, size, scratch_);
  if (!stream.decoder->problem().empty()) problems_.Report("Stream sound: " + stream.decoder->problem());
  mixer_.FeedStream(&instance, &instance, scratch_);
}

std::shared_ptr<const StereoSamples> MovieSound::Decoded(std::uint16_t character,
                                                         const player::Movie* movie) {
  if (!movie) movie = &movie_;
  const auto key = std::make_pair(movie, character);
  // Failures are cached too, as an empty buffer, so a bad or missing sound is decoded and reported
  // at most once per movie and character.
  if (const auto it = decoded_.find(key); it != decoded_.end()) return it->second;
  auto samples = std::make_shared<StereoSamples>();
  const player::Character* found = movie->Find(character);
  // A character that is missing or is not a sound yields the empty buffer.
  if (const auto* sound = found ? std::get_if<player::SoundCharacter>(found) : nullptr) {
    try {
      std::string problem;
      *samples = DecodeSound(*sound, &problem);
      if (!problem.empty()) problems_.Report("Sound " + std::to_string(character) + ": " + problem);
    } catch (const MediaError& error) {
      problems_.Report(error.what());
    }
  }
  decoded_[key] = samples;
  return samples;
}

void MovieSound::MixFrame(StereoSamples& out) {
  // Frame k covers the samples from round(k * rate / fps) to round((k + 1) * rate / fps).
  const auto edge = [this](std::uint64_t k) {
    return static_cast<std::size_t>(std::llround(static_cast<double>(k) * kMixRate / frame_rate_));
  };
  // Frame sizes come from absolute edges, so rounding never accumulates: at 24 fps, edge(1) =
  // llround(1837.5) = 1838 and edge(2) = 3675, giving 1838 and then 1837 frames.
  const std::size_t frames = edge(frames_mixed_ + 1) - edge(frames_mixed_);
  ++frames_mixed_;
  mixer_.Mix(frames, out);
}

void MovieSound::ScriptSoundStarted(const player::ScriptSoundStart& start) {
  auto samples = Decoded(start.character, start.movie);
  // Each pass starts at the offset: it is the pass's in point.
  player::SoundInfo info;
  // Zero or negative loop counts play once.
  info.loops = static_cast<std::uint16_t>(std::clamp(start.loops, 1, 65535));
  // The offset in seconds becomes a frame index, clamped to fit the 32-bit in point.
  info.in_point = static_cast<std::uint32_t>(std::clamp(start.offset_seconds * kMixRate, 0.0, 4.0e9));
  // The owner is the handle's mixer key, which ScriptSoundStopped uses to stop exactly these
  // voices.
  mixer_.StartEvent(std::move(samples), start.character, player::ScriptSounds::MixerKey(start.handle), info);
}

void MovieSound::PlayButtonSound(std::uint16_t button, int transition, SoundOwner owner) {
  // Only transition indexes 0 to 3 exist; others, a button without sounds and an empty slot all
  // play nothing.
  if (transition < 0 || transition > 3) return;
  const auto& table = movie_.sound_tables().button_sounds;
  const auto it = table.find(button);
  if (it == table.end() || !it->second.transitions[transition]) return;
  Start(*it->second.transitions[transition], owner);
}

}  // namespace gleam::media

/*
 * Mixes event sounds and stream sounds into 44.1 kHz stereo 16-bit output. Event sounds become
 * voices that share a decoded buffer and keep a play range, a loop count and an envelope. Stream
 * sounds are queues under an opaque key that the caller feeds block by block. Each Mix sums both
 * in floats through per-owner gains combined with the movie's transform, stored under nullptr, and
 * then clamps the result into the output.
 */
#include "player/media/mixer.h"

#include <algorithm>
#include <cmath>

namespace gleam::media {
namespace {

// The envelope must not be empty, and the caller keeps `index` between calls. Since `played` only
// grows, the index only moves forward, past every point at or before `played`. Between points the
// level is linear: with 32768 at 0 and 0 at 44100, played 22050 gives 0.5. Before the first point
// or past the last, the nearest point's level holds.
float EnvelopeLevel(const std::vector<player::SoundEnvelopePoint>& envelope, std::size_t& index,
                    std::size_t played, bool right) {
  auto level = [right](const player::SoundEnvelopePoint& p) { return (right ? p.right : p.left) / 32768.f; };
  while (index + 1 < envelope.size() && envelope[index + 1].position <= played) ++index;
  const auto& a = envelope[index];
  if (played <= a.position || index + 1 >= envelope.size()) return level(a);
  const auto& b = envelope[index + 1];
  const float t = static_cast<float>(played - a.position) / static_cast<float>(b.position - a.position);
  return level(a) + (level(b) - level(a)) * t;
}

}  // namespace

void Mixer::StartEvent(std::shared_ptr<const StereoSamples> sound, std::uint16_t character, SoundOwner owner,
                       const player::SoundInfo& info, std::size_t offset_frames) {
  if (!sound || sound->size() < 2) return;
  const std::size_t length = sound->size() / 2;
  Voice voice;
  voice.character = character;
  voice.owner = owner;
  // In and out points count frames into the sound and are clamped to its length; a range that ends
  // up empty starts nothing.
  voice.start = std::min<std::size_t>(info.in_point.value_or(0), length);
  voice.end = std::min<std::size_t>(
      info.out_point.value_or(static_cast<std::uint32_t>(std::min<std::size_t>(length, UINT32_MAX))), length);
  if (voice.end <= voice.start) return;
  voice.position = std::min(voice.start + offset_frames, voice.end);
  voice.loops_left = std::max<int>(1, info.loops);
  voice.envelope = info.envelope;
  voice.sound = std::move(sound);
  voice.serial = next_serial_++;
  voices_.push_back(std::move(voice));
}

bool Mixer::IsPlaying(std::uint16_t character) const {
  return std::any_of(voices_.begin(), voices_.end(),
                     [&](const Voice& v) { return v.character == character; });
}

void Mixer::StopCharacter(std::uint16_t character) {
  std::erase_if(voices_, [&](const Voice& v) { return v.character == character; });
}

void Mixer::StopOwner(SoundOwner owner) {
  // A null owner stands for the whole movie, so it stops everything. Otherwise the owner's streams
  // keep their entries but lose what is queued.
  if (!owner) return StopAll();
  std::erase_if(voices_, [&](const Voice& v) { return v.owner == owner; });
  for (auto& [key, stream] : streams_)
    if (stream.owner == owner) stream.queue.clear();
}

void Mixer::StopAll() {
  voices_.clear();
  StopStreams();
}

void Mixer::FeedStream(const void* key, SoundOwner owner, const StereoSamples& samples) {
  Stream& stream = streams_[key];
  stream.owner = owner;
  stream.queue.insert(stream.queue.end(), samples.begin(), samples.end());
  // Counts samples (two per frame) fed since the last Mix, so that Mix can tell the latest block
  // from older backlog.
  stream.newest_block += samples.size();
}

void Mixer::ResetStream(const void* key) {
  streams_.erase(key);
}
void Mixer::StopStreams() {
  streams_.clear();
}

std::size_t Mixer::StreamQueued(const void* key) const {
  const auto it = streams_.find(key);
  return it == streams_.end() ? 0 : it->second.queue.size() / 2;
}

void Mixer::SetTransform(SoundOwner owner, const SoundTransform& transform) {
  transforms_[owner] = transform;
}

void Mixer::ReplaceTransforms(const std::vector<std::pair<SoundOwner, SoundTransform>>& transforms) {
  transforms_.clear();
  for (const auto& [owner, transform] : transforms) transforms_[owner] = transform;
}

SoundTransform Mixer::Transform(SoundOwner owner) const {
  const auto it = transforms_.find(owner);
  return it == transforms_.end() ? SoundTransform{} : it->second;
}

double Mixer::PositionMs(SoundOwner owner) const {
  const Voice* newest = nullptr;
  for (const Voice& v : voices_)
    if ((!owner || v.owner == owner) && (!newest || v.serial > newest->serial)) newest = &v;
  // Time of the most recently started voice of the owner, or of any voice for null, counted from
  // its range start. For example, 22050 frames give 500 ms, and each loop restarts the count.
  return newest ? static_cast<double>(newest->position - newest->start) * 1000.0 / kMixRate : 0.0;
}

// The owner's transform followed by the movie's (nullptr's) one, as gains from the input's
// left and right to the output's.
Mixer::Gains Mixer::GainsOf(SoundOwner owner) const {
  auto matrix = [](const SoundTransform& t) {
    // Volume and each channel value are percentages, so volume 100 with a channel value of 100
    // gives a gain of 1.
    const float v = static_cast<float>(t.volume / 100.0 / 100.0);
    return Gains{static_cast<float>(t.left_to_left) * v, static_cast<float>(t.left_to_right) * v,
                 static_cast<float>(t.right_to_right) * v, static_cast<float>(t.right_to_left) * v};
  };
  const Gains global = matrix(Transform(nullptr));
  if (!owner) return global;
  const Gains own = matrix(Transform(owner));
  // out_l = g.ll * mid_l + g.rl * mid_r, mid_l = o.ll * l + o.rl * r, mid_r = o.lr * l + o.rr * r.
  return Gains{global.ll * own.ll + global.rl * own.lr, global.lr * own.ll + global.rr * own.lr,
               global.rr * own.rr + global.lr * own.rl, global.rl * own.rr + global.ll * own.rl};
}

void Mixer::MixVoice(Voice& voice, std::size_t frames, std::vector<float>& accumulator) const {
  const Gains g = GainsOf(voice.owner);
  const std::int16_t* samples = voice.sound->data();
  const bool has_envelope = !voice.envelope.empty();
  for (std::size_t i = 0; i < frames; ++i) {
    if (voice.position >= voice.end) {
      // Reaching the range end uses up a loop. With no loops left, the voice stops writing and
      // stays at its end, so Mix removes it.
      if (--voice.loops_left <= 0) return;
      voice.position = voice.start;
    }
    float l = samples[2 * voice.position], r = samples[2 * voice.position + 1];
    if (has_envelope) {
      // The left lookup works on a copy of the index and only the right lookup moves the stored
      // one, so both start from the same point. The envelope follows `played`, which keeps growing
      // across loops.
      std::size_t index = voice.envelope_index;
      l *= EnvelopeLevel(voice.envelope, index, voice.played, false);
      r *= EnvelopeLevel(voice.envelope, voice.envelope_index, voice.played, true);
    }
    accumulator[2 * i] += g.ll * l + g.rl * r;
    accumulator[2 * i + 1] += g.lr * l + g.rr * r;
    ++voice.position;
    ++voice.played;
  }
}

void Mixer::Mix(std::size_t frames, StereoSamples& out) {
  accumulator_.assign(frames * 2, 0.f);
  for (Voice& voice : voices_) MixVoice(voice, frames, accumulator_);
  // This also removes a voice that reached its end on its last loop just as the buffer filled,
  // since it would add nothing more.
  std::erase_if(voices_, [](const Voice& v) { return v.position >= v.end && v.loops_left <= 1; });
  for (auto& [key, stream] : streams_) {
    const Gains g = GainsOf(stream.owner);
    // Samples queued before the newest block are backlog, and all but `slack` of them are dropped.
    // `slack` is frames rounded down to an even number of samples, which is half a buffer of
    // stereo frames. With 735 frames, at most 734 samples (367 frames) of backlog stay.
    const std::size_t older = stream.queue.size() - std::min(stream.queue.size(), stream.newest_block);
    const std::size_t slack = frames / 2 * 2;
    if (older > slack)
      stream.queue.erase(stream.queue.begin(),
                         stream.queue.begin() + static_cast<std::ptrdiff_t>(older - slack));
    stream.newest_block = 0;
    const std::size_t available = std::min(frames, stream.queue.size() / 2);
    for (std::size_t i = 0; i < available; ++i) {
      const float l = stream.queue[2 * i], r = stream.queue[2 * i + 1];
      accumulator_[2 * i] += g.ll * l + g.rl * r;
      accumulator_[2 * i + 1] += g.lr * l + g.rr * r;
    }
    stream.queue.erase(stream.queue.begin(),
                       stream.queue.begin() + static_cast<std::ptrdiff_t>(available * 2));
    // A stream that ran ahead of the picture by more than a frame drops the surplus.
    if (stream.queue.size() > frames * 2)
      stream.queue.erase(stream.queue.begin(), stream.queue.begin() + static_cast<std::ptrdiff_t>(
                                                                          stream.queue.size() - frames * 2));
  }
  const std::size_t at = out.size();
  out.resize(at + frames * 2);
  for (std::size_t i = 0; i < frames * 2; ++i)
    out[at + i] = static_cast<std::int16_t>(std::clamp(std::lround(accumulator_[i]), -32768L, 32767L));
}

}  // namespace gleam::media

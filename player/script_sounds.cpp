/*
 * Tracks script-started sounds on a clock derived from frames played. Each handle records when and
 * from what offset it began. Positions and completions are computed from that, and a listener
 * hears starts and stops. Stopped or finished handles keep their last position. Volume settings
 * per owner and per handle become mixer entries.
 */
#include "player/script_sounds.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "player/stage.h"

namespace gleam::player {
namespace {

constexpr double kDefaultFrameRate = 12.0;
constexpr double kMaxFrameRate = 120.0;

SoundTransform Lookup(const auto& table, const auto& key) {
  const auto it = table.find(key);
  return it == table.end() ? SoundTransform{} : it->second;
}

}  // namespace

double ScriptSounds::DurationMs(const SoundCharacter& sound) {
  // A zero rate counts as 44100 Hz; e.g. 22050 samples at 22050 Hz last 1000 ms.
  const int rate = sound.encoding.rate > 0 ? sound.encoding.rate : 44100;
  return static_cast<double>(sound.sample_count) * 1000.0 / rate;
}

const SoundCharacter* ScriptSounds::FindSound(const Movie& movie, std::uint16_t character) {
  const Character* found = movie.Find(character);
  return found ? std::get_if<SoundCharacter>(found) : nullptr;
}

double ScriptSounds::NowMs() const {
  const double rate = stage_.movie().header().frame_rate;
  // Rates above 120 are capped, and non-positive rates become 12; e.g. 30 frames at 24 fps give
  // 1250 ms.
  const double fps = rate > 0.0 ? std::min(rate, kMaxFrameRate) : kDefaultFrameRate;
  return static_cast<double>(stage_.frames_played()) * 1000.0 / fps;
}

void ScriptSounds::SetListener(ScriptSoundListener* listener) {
  listener_ = listener;
  if (!listener_) return;
  const double now = NowMs();
  // Only sounds started at this very time are replayed, so a listener attached in the same frame
  // still hears them.
  for (const auto& [handle, p] : sounds_)
    if (p.start_ms == now)
      listener_->ScriptSoundStarted({handle, p.movie, p.character, p.offset_ms / 1000.0, p.loops});
}

ScriptSoundHandle ScriptSounds::Start(const Movie& movie, std::uint16_t character, DisplayObjectId owner,
                                      double offset_seconds, int loops) {
  const SoundCharacter* sound = FindSound(movie, character);
  // Handle 0 means nothing started: the character is unknown or not a sound, or the offset is at
  // or past the end.
  if (!sound) return 0;
  Playing playing;
  playing.movie = &movie;
  playing.character = character;
  playing.owner = owner;
  playing.start_ms = NowMs();
  // NaN, infinite and negative offsets become 0; loops are kept between 1 and 65535.
  playing.offset_ms = std::isfinite(offset_seconds) ? std::max(0.0, offset_seconds) * 1000.0 : 0.0;
  playing.length_ms = DurationMs(*sound);
  playing.loops = std::clamp(loops, 1, 0xFFFF);
  if (playing.offset_ms >= playing.length_ms) return 0;
  const ScriptSoundHandle handle = ++last_handle_;
  sounds_[handle] = playing;
  if (listener_)
    listener_->ScriptSoundStarted({handle, &movie, character, playing.offset_ms / 1000.0, playing.loops});
  return handle;
}

void ScriptSounds::Forget(ScriptSoundHandle handle, double position_ms) {
  sounds_.erase(handle);
  sound_transforms_.erase(handle);
  // Remembered so that PositionMs still answers after the sound is gone.
  last_positions_[handle] = position_ms;
}

void ScriptSounds::Stop(ScriptSoundHandle handle) {
  if (!IsPlaying(handle)) return;
  Forget(handle, PositionMs(handle).value_or(0));
  if (listener_) listener_->ScriptSoundStopped(handle);
}

void ScriptSounds::StopCharacter(const Movie& movie, std::uint16_t character) {
  std::vector<ScriptSoundHandle> stopping;
  // Handles are gathered first because Stop erases entries from sounds_, which would break a loop
  // over it.
  for (const auto& [handle, playing] : sounds_)
    if (playing.movie == &movie && playing.character == character) stopping.push_back(handle);
  for (ScriptSoundHandle handle : stopping) Stop(handle);
}

bool ScriptSounds::Within(DisplayObjectId object, DisplayObjectId ancestor) const {
  if (object == ancestor) return true;
  const DisplayObject* o = stage_.Find(object);
  // A removed object is not found, so for it only an exact id match counts.
  for (; o; o = o->parent)
    if (o->id == ancestor) return true;
  return false;
}

void ScriptSounds::StopOwner(DisplayObjectId owner) {
  if (owner == 0) return StopAll();
  std::vector<ScriptSoundHandle> stopping;
  for (const auto& [handle, playing] : sounds_)
    if (Within(playing.owner, owner)) stopping.push_back(handle);
  for (ScriptSoundHandle handle : stopping) Stop(handle);
}

void ScriptSounds::StopAll() {
  std::vector<ScriptSoundHandle> stopping;
  for (const auto& [handle, playing] : sounds_) stopping.push_back(handle);
  // Forget is called directly, so the listener gets one AllSoundsStopped rather than a stop per
  // handle.
  for (ScriptSoundHandle handle : stopping) Forget(handle, PositionMs(handle).value_or(0));
  if (listener_) listener_->AllSoundsStopped();
}

std::optional<double> ScriptSounds::PositionMs(ScriptSoundHandle handle) const {
  const auto it = sounds_.find(handle);
  if (it == sounds_.end()) {
    const auto last = last_positions_.find(handle);
    if (last == last_positions_.end()) return std::nullopt;
    return last->second;
  }
  const Playing& p = it->second;
  const double elapsed = NowMs() - p.start_ms;
  // Once the playing time is used up, the position stays at the sound's full length.
  if (elapsed >= p.EndMs() - p.start_ms) return p.length_ms;
  const double pass = p.length_ms - p.offset_ms;
  // Each pass replays from the offset: e.g. length 1000, offset 200 and elapsed 1000, with a
  // second loop left, give 200 + 1000 mod 800 = 400.
  return p.offset_ms + std::fmod(std::max(0.0, elapsed), pass);
}

std::vector<ScriptSoundHandle> ScriptSounds::TakeCompleted() {
  const double now = NowMs();
  std::vector<std::pair<double, ScriptSoundHandle>> ended;
  for (const auto& [handle, playing] : sounds_)
    if (playing.EndMs() <= now) ended.emplace_back(playing.EndMs(), handle);
  // Sorted by end time, then by handle, so completions come out in the order they finished.
  std::sort(ended.begin(), ended.end());
  std::vector<ScriptSoundHandle> handles;
  for (const auto& [end, handle] : ended) {
    Forget(handle, sounds_[handle].length_ms);
    handles.push_back(handle);
  }
  return handles;
}

void ScriptSounds::SetOwnerTransform(DisplayObjectId owner, const SoundTransform& transform) {
  owner_transforms_[owner] = transform;
}

SoundTransform ScriptSounds::OwnerTransform(DisplayObjectId owner) const {
  return Lookup(owner_transforms_, owner);
}

void ScriptSounds::SetSoundTransform(ScriptSoundHandle handle, const SoundTransform& transform) {
  if (IsPlaying(handle)) sound_transforms_[handle] = transform;
}

SoundTransform ScriptSounds::SoundTransformOf(ScriptSoundHandle handle) const {
  return Lookup(sound_transforms_, handle);
}

const void* ScriptSounds::MixerKey(ScriptSoundHandle handle) {
  // Addresses of user space never have the top bit set, so these keys meet no object's.
  return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(handle) | (std::uintptr_t{1} << 63));
}

SoundTransform ScriptSounds::ChainOf(const DisplayObject* object) const {
  SoundTransform chain;
  // Folds in each owner transform, from the object up through its parents.
  for (; object; object = object->parent) chain = chain.Then(OwnerTransform(object->id));
  return chain;
}

std::vector<std::pair<const void*, SoundTransform>> ScriptSounds::EffectiveTransforms() const {
  std::vector<std::pair<const void*, SoundTransform>> out;
  if (!HasSettings()) return out;
  out.emplace_back(nullptr, OwnerTransform(0));
  // Timeline sounds belong to a clip's timeline instance.
  struct Walker {
    const ScriptSounds& sounds;
    std::vector<std::pair<const void*, SoundTransform>>& out;
    void Visit(const DisplayObject& object, const SoundTransform& outer) {
      const SoundTransform chain = sounds.OwnerTransform(object.id).Then(outer);
      // Objects without a sprite timeline get no entry and have no children to visit.
      if (!object.sprite) return;
      // Sprites with an identity chain are left out; their children are still visited with that
      // chain.
      if (!chain.identity()) out.emplace_back(object.sprite.get(), chain);
      for (const auto& [depth, child] : object.sprite->objects) Visit(child, chain);
    }
  };
  Stage& stage = stage_;
  Walker walker{*this, out};
  walker.Visit(stage.root_object(), {});
  // Levels are walked like the root, each from an identity outer transform.
  for (const auto& [level, root] : stage.levels()) walker.Visit(root, {});
  for (const auto& [handle, playing] : sounds_) {
    const SoundTransform chain =
        SoundTransformOf(handle).Then(playing.owner ? ChainOf(stage.Find(playing.owner)) : SoundTransform{});
    if (!chain.identity()) out.emplace_back(MixerKey(handle), chain);
  }
  return out;
}

}  // namespace gleam::player

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "player/sound.h"

namespace gleam::player {

class Movie;
class Stage;
struct DisplayObject;
using DisplayObjectId = std::uint64_t;

// One sound a script started; 0 names none.
using ScriptSoundHandle = std::uint64_t;

// What the mixer needs to play a script-started sound.
struct ScriptSoundStart {
  ScriptSoundHandle handle = 0;
  const Movie* movie = nullptr;  // the movie whose DefineSound it is
  std::uint16_t character = 0;
  double offset_seconds = 0;  // where each pass starts
  int loops = 1;              // passes
};

// Hears what scripts do to sounds, to mix them (the player's sound, while it is on).
class ScriptSoundListener {
 public:
  virtual ~ScriptSoundListener() = default;
  virtual void ScriptSoundStarted(const ScriptSoundStart& start) = 0;
  virtual void ScriptSoundStopped(ScriptSoundHandle handle) = 0;
  // stopAllSounds and its kin: the timeline's sounds stop too.
  virtual void AllSoundsStopped() = 0;
};

// The sounds that scripts start, kept by movie time whether or not anything is heard: each
// has a start time, an offset, a loop count and a length, so that its position, its end and
// its completion follow the frames played. Volume, pan and transform are set per clip (a
// sound channel group: the clip's sounds and those of its children), per sound, and for the
// whole movie; they nest as Flash nests them, a parent's setting over its children's.
class ScriptSounds {
 public:
  explicit ScriptSounds(Stage& stage) : stage_(stage) {}

  // A new listener hears of the sounds started during the frame now shown as well (the
  // first frame's scripts run before the player's sound starts).
  void SetListener(ScriptSoundListener* listener);

  // The length of a DefineSound in milliseconds, from its sample count and rate.
  static double DurationMs(const SoundCharacter& sound);
  // The DefineSound `character` of `movie`, or null.
  static const SoundCharacter* FindSound(const Movie& movie, std::uint16_t character);

  // Starts `character` of `movie` for clip `owner` (0: the movie as a whole), `offset_seconds`
  // into it, `loops` passes (at least one; each pass starts at the offset). 0 when the id
  // names no sound or the offset lies past its end.
  ScriptSoundHandle Start(const Movie& movie, std::uint16_t character, DisplayObjectId owner,
                          double offset_seconds, int loops);
  void Stop(ScriptSoundHandle handle);
  // Every script sound of `character` in `movie`.
  void StopCharacter(const Movie& movie, std::uint16_t character);
  // The script sounds of `owner` and of its children.
  void StopOwner(DisplayObjectId owner);
  // Every sound, the timeline's too.
  void StopAll();

  bool IsPlaying(ScriptSoundHandle handle) const { return sounds_.count(handle) > 0; }
  // Milliseconds into the sound (from its start, not its offset), within the current pass;
  // the last position it reached once it has ended or stopped. Nullopt for an unknown handle.
  std::optional<double> PositionMs(ScriptSoundHandle handle) const;
  // The sounds that ended by now, oldest first, each reported once: the engine calls this at
  // the start of each frame and dispatches their completion events.
  std::vector<ScriptSoundHandle> TakeCompleted();

  // Settings of a clip (0: the whole movie) and of one sound. An unset one is the identity.
  void SetOwnerTransform(DisplayObjectId owner, const SoundTransform& transform);
  SoundTransform OwnerTransform(DisplayObjectId owner) const;
  void SetSoundTransform(ScriptSoundHandle handle, const SoundTransform& transform);
  SoundTransform SoundTransformOf(ScriptSoundHandle handle) const;

  // The mixer's owner key of a script sound: distinct from every object address.
  static const void* MixerKey(ScriptSoundHandle handle);
  // What the mixer applies now: for each owner key with a setting in effect (a script
  // sound's key, a clip's timeline instance), its transform with those of its parents, but
  // without the movie's, which comes under the key nullptr.
  std::vector<std::pair<const void*, SoundTransform>> EffectiveTransforms() const;
  bool HasSettings() const { return !owner_transforms_.empty() || !sound_transforms_.empty(); }

  double NowMs() const;

 private:
  struct Playing {
    const Movie* movie = nullptr;
    std::uint16_t character = 0;
    DisplayObjectId owner = 0;
    double start_ms = 0;   // movie time of the start
    double offset_ms = 0;  // where each pass starts
    double length_ms = 0;  // the whole sound
    int loops = 1;
    double EndMs() const { return start_ms + (length_ms - offset_ms) * loops; }
  };
  bool Within(DisplayObjectId object, DisplayObjectId ancestor) const;
  void Forget(ScriptSoundHandle handle, double position_ms);
  SoundTransform ChainOf(const DisplayObject* object) const;

  Stage& stage_;
  ScriptSoundListener* listener_ = nullptr;
  ScriptSoundHandle last_handle_ = 0;
  std::map<ScriptSoundHandle, Playing> sounds_;
  // Positions of sounds that ended or stopped, for scripts that ask afterwards.
  std::unordered_map<ScriptSoundHandle, double> last_positions_;
  std::unordered_map<DisplayObjectId, SoundTransform> owner_transforms_;
  std::unordered_map<ScriptSoundHandle, SoundTransform> sound_transforms_;
};

}  // namespace gleam::player

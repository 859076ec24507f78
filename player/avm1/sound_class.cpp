// Sound: attached library sounds started, stopped and positioned by movie time, and the
// volume, pan and transform of the clip the Sound object controls (its target; none: the
// whole movie). The sounds themselves are the stage's script sounds, which the mixer plays.
#include <cmath>
#include <optional>

#include "player/avm1/display_classes.h"
#include "player/avm1/native_class.h"
#include "player/avm1/paths.h"
#include "player/avm1/sound_object.h"
#include "player/avm1/stage_engine.h"

namespace gleam::avm1 {
namespace {

SoundObject* SoundOf(Object* self) {
  // Gives null for any self that isn't a SoundObject, for example a method copied onto a plain
  // object. Every method then does nothing, through ContextOf.
  return dynamic_cast<SoundObject*>(self);
}

// The clip a Sound controls: 0 for the whole movie; nullopt when its target is gone.
std::optional<player::DisplayObjectId> OwnerOf(StageEngine& stage, const SoundObject& sound) {
  // The whole movie is keyed as owner 0 in the script sounds.
  if (sound.whole_movie) return player::DisplayObjectId{0};
  const player::DisplayObject* object = stage.stage().Find(sound.owner);
  // A clip still found but marked removed counts as gone, which disables the Sound.
  if (!object || object->removed) return std::nullopt;
  return sound.owner;
}

const player::Movie& MovieOfOwner(StageEngine& stage, player::DisplayObjectId owner) {
  const player::DisplayObject* object = owner ? stage.stage().Find(owner) : nullptr;
  // Owner 0 or an unfound clip falls back to the stage's main movie. Otherwise exports come from
  // the library of the movie that clip belongs to.
  return object ? stage.stage().MovieOf(*object) : stage.movie();
}

struct Context {
  StageEngine* stage = nullptr;
  SoundObject* sound = nullptr;
  player::DisplayObjectId owner = 0;
  // True only when ContextOf filled in the sound, which it does only after finding the stage and a
  // live owner, so a true context always has a stage.
  explicit operator bool() const { return sound != nullptr; }
  player::ScriptSounds& sounds() const { return stage->stage().script_sounds(); }
};

// The stage, the Sound and its live owner; empty when any is missing.
Context ContextOf(Engine& engine, Object* self) {
  Context context;
  context.stage = StageOf(engine);
  SoundObject* sound = SoundOf(self);
  if (!context.stage || !sound) return {};
  const auto owner = OwnerOf(*context.stage, *sound);
  if (!owner) return {};
  context.sound = sound;
  context.owner = *owner;
  return context;
}

Value Whole(double v) {
  // Truncates toward zero: 49.7 gives 49 and -49.7 gives -49.
  return Value(std::trunc(v));
}

Value GetVolume(Engine& engine, Object* self, const Args&) {
  const Context c = ContextOf(engine, self);
  if (!c) return Value();
  return Whole(c.sounds().OwnerTransform(c.owner).volume);
}

Value SetVolume(Engine& engine, Object* self, const Args& args) {
  const Context c = ContextOf(engine, self);
  if (!c || args.empty()) return Value();
  player::SoundTransform t = c.sounds().OwnerTransform(c.owner);
  // ToInt32 truncates, so 50.9 becomes 50. Reading, editing and writing back the transform keeps
  // its other fields.
  t.volume = engine.ToInt32(args[0]);
  c.sounds().SetOwnerTransform(c.owner, t);
  return Value();
}

Value GetPan(Engine& engine, Object* self, const Args&) {
  const Context c = ContextOf(engine, self);
  if (!c) return Value();
  return Whole(c.sounds().OwnerTransform(c.owner).pan());
}

Value SetPan(Engine& engine, Object* self, const Args& args) {
  const Context c = ContextOf(engine, self);
  if (!c || args.empty()) return Value();
  const double pan = engine.ToInt32(args[0]);
  // Replaces the owner's whole transform with the one SoundTransform::Pan builds from the new pan
  // and the current volume.
  c.sounds().SetOwnerTransform(c.owner,
                               player::SoundTransform::Pan(pan, c.sounds().OwnerTransform(c.owner).volume));
  return Value();
}

// Pairs each script property name with its transform field, so getTransform and setTransform
// handle the four channels in one loop.
struct Gain {
  const char* name;
  double player::SoundTransform::*field;
};
constexpr Gain kGains[] = {{"ll", &player::SoundTransform::left_to_left},
                           {"lr", &player::SoundTransform::left_to_right},
                           {"rr", &player::SoundTransform::right_to_right},
                           {"rl", &player::SoundTransform::right_to_left}};

Value GetTransform(Engine& engine, Object* self, const Args&) {
  const Context c = ContextOf(engine, self);
  if (!c) return Value();
  const player::SoundTransform t = c.sounds().OwnerTransform(c.owner);
  // A fresh object on every call, so changing it does nothing until it is passed to setTransform.
  Object* result = engine.NewObject();
  for (const Gain& gain : kGains) engine.SetMember(result, engine.Intern(gain.name), Whole(t.*gain.field));
  return Value(result);
}

Value SetTransform(Engine& engine, Object* self, const Args& args) {
  const Context c = ContextOf(engine, self);
  Object* from = args.empty() ? nullptr : args[0].AsObjectOrNull();
  if (!c || !from) return Value();
  player::SoundTransform t = c.sounds().OwnerTransform(c.owner);
  for (const Gain& gain : kGains) {
    String* name = engine.Intern(gain.name);
    // Only properties the argument has are changed: {ll: 50} sets left_to_left and keeps the other
    // three.
    if (engine.HasProperty(from, name)) t.*gain.field = engine.ToInt32(engine.GetMember(from, name));
  }
  c.sounds().SetOwnerTransform(c.owner, t);
  return Value();
}

Value AttachSound(Engine& engine, Object* self, const Args& args) {
  const Context c = ContextOf(engine, self);
  if (!c || args.empty()) return Value();
  const player::Movie& movie = MovieOfOwner(*c.stage, c.owner);
  const std::uint16_t id = movie.FindExport(engine.ToUtf8(args[0]));
  // An unknown export name, or an export that isn't a sound, leaves any previously attached sound
  // in place.
  if (!id || !player::ScriptSounds::FindSound(movie, id)) return Value();
  c.sound->movie = &movie;
  c.sound->character = id;
  // Clears the handle so that position reads no longer refer to an instance of the old sound.
  c.sound->handle = 0;
  return Value();
}

Value Start(Engine& engine, Object* self, const Args& args) {
  const Context c = ContextOf(engine, self);
  // Needs a prior successful attachSound, since movie is set only there.
  if (!c || !c.sound->movie) return Value();
  const double offset = args.size() > 0 ? engine.ToNumber(args[0]) : 0.0;
  const int loops = args.size() > 1 ? engine.ToInt32(args[1]) : 1;
  const player::ScriptSoundHandle handle =
      c.sounds().Start(*c.sound->movie, c.sound->character, c.owner, offset, loops);
  // A handle of 0 means the start failed, and the previous handle is kept.
  if (handle == 0) return Value();
  c.sound->handle = handle;
  // Registers the handle so that DispatchSoundCompletions can find this Sound when playback ends.
  c.stage->sound_objects()[handle] = c.sound;
  return Value();
}

Value Stop(Engine& engine, Object* self, const Args& args) {
  const Context c = ContextOf(engine, self);
  if (!c) return Value();
  // With no name, every sound of this owner stops. With a name, only that export's sound in the
  // owner's movie stops, and an unknown name stops nothing.
  if (args.empty() || args[0].IsUndefined()) {
    c.sounds().StopOwner(c.owner);
    return Value();
  }
  const player::Movie& movie = MovieOfOwner(*c.stage, c.owner);
  if (const std::uint16_t id = movie.FindExport(engine.ToUtf8(args[0]))) c.sounds().StopCharacter(movie, id);
  return Value();
}

Value GetDuration(Engine& engine, Object* self, const Args&) {
  const Context c = ContextOf(engine, self);
  if (!c || !c.sound->movie) return Value();
  const player::SoundCharacter* sound = player::ScriptSounds::FindSound(*c.sound->movie, c.sound->character);
  // Measured on the attached sound, not on a playing instance.
  return sound ? Whole(player::ScriptSounds::DurationMs(*sound)) : Value();
}

Value GetPosition(Engine& engine, Object* self, const Args&) {
  const Context c = ContextOf(engine, self);
  if (!c || !c.sound->movie) return Value();
  // A handle that isn't playing or was never started reads as position 0.
  return Whole(c.sounds().PositionMs(c.sound->handle).value_or(0));
}

Value GetBytes(Engine& engine, Object* self, const Args&) {
  const Context c = ContextOf(engine, self);
  // A negative loaded_bytes reads as undefined. getBytesLoaded and getBytesTotal both return this
  // same count.
  if (!c || c.sound->loaded_bytes < 0) return Value();
  return Value(static_cast<double>(c.sound->loaded_bytes));
}

Value SoundCall(Engine&, Object*, const Args&) {
  return Value();
}

Value SoundConstruct(Engine& engine, Object* self, const Args& args) {
  StageEngine* stage = StageOf(engine);
  // The returned SoundObject replaces self: it takes self's prototype and copies its properties,
  // because a plain construct object cannot hold the sound state.
  auto* sound = engine.heap().Make<SoundObject>(self ? self->proto() : engine.object_prototype());
  if (self)
    for (const Property& p : self->properties()) sound->Put(p.key, p.name, p.value, p.flags);
  const Value target = args.empty() ? Value() : args[0];
  // No target, or no stage, leaves the Sound controlling the whole movie.
  if (target.IsUndefined() || !stage) return Value(static_cast<Object*>(sound));
  // Cleared before the target is resolved, so a target that doesn't resolve never falls back to
  // the whole movie.
  sound->whole_movie = false;
  player::DisplayObject* object = nullptr;
  if (Object* clip = target.AsObjectOrNull(); clip && clip->IsDisplayObject()) {
    object = stage->Resolve(clip);
  } else {
    // Anything else names its clip by path (an object by what its toString gives).
    Object* root = stage->ScriptObject(stage->stage().root_object());
    PathResolver paths(engine, {root}, root, root);
    object = stage->Resolve(paths.ResolveTarget(engine.ToText(target)));
  }
  // When nothing resolves, owner is left as the object was created.
  if (object) sound->owner = object->id;
  return Value(static_cast<Object*>(sound));
}

}  // namespace

void SoundObject::Trace(Tracer& tracer) {
  Object::Trace(tracer);
  // Traces the id3 member after the base object, so the collector keeps it alive.
  id3.Trace(tracer);
}

void DispatchSoundCompletions(StageEngine& stage) {
  auto& playing = stage.sound_objects();
  // A completed handle not in the map, for example one replaced by a later start, is skipped.
  for (const player::ScriptSoundHandle handle : stage.stage().script_sounds().TakeCompleted()) {
    const auto it = playing.find(handle);
    if (it == playing.end()) continue;
    Object* sound = it->second;
    // Erased before onSoundComplete runs, so a start call inside the handler registers its new
    // handle without losing it.
    playing.erase(it);
    Engine& engine = stage.engine();
    engine.CallFromHost(engine.GetMember(sound, engine.Intern("onSoundComplete")), sound, {});
  }
  // Then drops entries whose sounds are no longer playing, such as stopped ones; those never get
  // onSoundComplete.
  std::erase_if(
      playing, [&stage](const auto& entry) { return !stage.stage().script_sounds().IsPlaying(entry.first); });
}

void InstallSoundClass(StageEngine& stage) {
  Engine& engine = stage.engine();
  Object* proto = engine.NewObject();
  DefineMethods(engine, proto,
                {{"getVolume", GetVolume},
                 {"setVolume", SetVolume},
                 {"getPan", GetPan},
                 {"setPan", SetPan},
                 {"getTransform", GetTransform},
                 {"setTransform", SetTransform},
                 {"attachSound", AttachSound},
                 {"start", Start},
                 {"stop", Stop},
                 {"getDuration", GetDuration},
                 {"getPosition", GetPosition},
                 {"getBytesLoaded", GetBytes},
                 {"getBytesTotal", GetBytes}});
  // Read-only properties: no setter is given.
  DefineAccessor(engine, proto, "duration", GetDuration, nullptr);
  DefineAccessor(engine, proto, "position", GetPosition, nullptr);
  DefineClass(engine, engine.global(), "Sound", SoundCall, SoundConstruct, proto);
}

}  // namespace gleam::avm1

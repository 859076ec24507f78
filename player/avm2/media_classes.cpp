// flash.media: Sound (library sounds bound to a class by SymbolClass), SoundChannel,
// SoundMixer, SoundTransform and ID3Info, over the stage's script sounds. Transforms reach
// the player as whole percents, as Flash Player keeps them.
#include "player/avm2/media_classes.h"

#include <cmath>

#include "player/avm2/display.h"
#include "player/script_sounds.h"
#include "player/stage.h"

namespace gleam::avm2 {
namespace {

// Script-side SoundTransform state, kept as doubles in script units where 1 means full. ToPlayer
// turns it into the player's whole percents only when a transform is handed to the mixer or to a
// channel.
class SoundTransformObject : public Object {
 public:
  SoundTransformObject() : Object(ObjectKind::kPlain) {}
  // These defaults give full volume, with each side going straight through and no cross-feed. They
  // equal what TransformCtor leaves with no arguments, since SetPan(0) gives 1, 1, 0, 0.
  double volume = 1, left_to_left = 1, left_to_right = 0, right_to_right = 1, right_to_left = 0;
  // Splits power between the sides and clears cross-feed. For example, pan 0.5 gives left_to_left
  // = sqrt(0.5) ≈ 0.707 and right_to_right = sqrt(1.5) ≈ 1.225, while pan -1 gives sqrt(2) and 0.
  void SetPan(double pan) {
    left_to_left = std::sqrt(1 - pan);
    right_to_right = std::sqrt(1 + pan);
    left_to_right = right_to_left = 0;
  }
  // Inverts SetPan from left_to_left alone. Pan 0.5 stored left_to_left² = 0.5, so this returns
  // 0.5; pan -1 stored 2, so this returns -1. Any cross-feed makes the pan read as 0.
  double Pan() const {
    if (left_to_right != 0 || right_to_left != 0) return 0;
    return 1 - left_to_left * left_to_left;
  }
};

// Names a library sound by movie and character. movie stays null when SoundCtor finds no binding;
// CharacterOf then yields null, so length and bytes read 0 and play returns null.
class SoundObject : public DisplayNode {
 public:
  const player::Movie* movie = nullptr;
  std::uint16_t character = 0;
};

// handle 0 means no sound was started for this channel. transform holds the last transform given,
// in player percents, and the soundTransform getter converts it back.
class SoundChannelObject : public DisplayNode {
 public:
  player::ScriptSoundHandle handle = 0;
  player::SoundTransform transform;
};

// May be null; every caller checks the result before touching the stage.
player::Stage* StageOf(VM& vm) {
  return Display(vm).player_stage;
}

// Casts the receiver to T, or raises TypeError 1034 with the receiver's class name and the
// expected class name when self is not an object of that type.
template <typename T>
T* This(VM& vm, const Value& self, const char16_t* class_name) {
  T* object = self.IsObject() ? dynamic_cast<T*>(self.object) : nullptr;
  if (!object) vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(self), class_name});
  return object;
}

SoundTransformObject* ThisTransform(VM& vm, const Value& self) {
  return This<SoundTransformObject>(vm, self, u"flash.media.SoundTransform");
}
SoundObject* ThisSound(VM& vm, const Value& self) {
  return This<SoundObject>(vm, self, u"flash.media.Sound");
}
SoundChannelObject* ThisChannel(VM& vm, const Value& self) {
  return This<SoundChannelObject>(vm, self, u"flash.media.SoundChannel");
}

// A missing or undefined argument yields `otherwise`; any other value, null included, goes through
// ToNumber.
double NumberArg(VM& vm, Args args, std::size_t i, double otherwise) {
  return i < args.size() && !args[i].IsUndefined() ? vm.ToNumber(args[i]) : otherwise;
}

// --- SoundTransform ---

Object* AllocTransform(VM& vm, ClassObject*) {
  return vm.heap().Make<SoundTransformObject>();
}

// Implements new SoundTransform(vol, panning) with defaults 1 and 0. For example, new
// SoundTransform(0.5) gives volume 0.5, left_to_left and right_to_right 1, and no cross-feed.
void TransformCtor(VM& vm, Object* instance, Args args) {
  auto* t = static_cast<SoundTransformObject*>(instance);
  t->volume = NumberArg(vm, args, 0, 1);
  t->SetPan(NumberArg(vm, args, 1, 0));
}

// Each use expands to a getter and setter pair over one field. A setter called with no argument or
// with undefined stores NaN, which ToPlayer later turns into 0 percent.
#define GLEAM_TRANSFORM_FIELD(Getter, Setter, field)              \
  Value Getter(VM& vm, Value self, Args) {                        \
    return Value::Numeric(ThisTransform(vm, self)->field);        \
  }                                                               \
  Value Setter(VM& vm, Value self, Args args) {                   \
    ThisTransform(vm, self)->field = NumberArg(vm, args, 0, NAN); \
    return Value();                                               \
  }
GLEAM_TRANSFORM_FIELD(GetVolume, SetVolume, volume)
GLEAM_TRANSFORM_FIELD(GetLeftToLeft, SetLeftToLeft, left_to_left)
GLEAM_TRANSFORM_FIELD(GetLeftToRight, SetLeftToRight, left_to_right)
GLEAM_TRANSFORM_FIELD(GetRightToRight, SetRightToRight, right_to_right)
GLEAM_TRANSFORM_FIELD(GetRightToLeft, SetRightToLeft, right_to_left)
#undef GLEAM_TRANSFORM_FIELD

Value GetPan(VM& vm, Value self, Args) {
  return Value::Numeric(ThisTransform(vm, self)->Pan());
}
// Setting pan rewrites all four channel fields, so any cross-feed set before is lost.
Value SetPan(VM& vm, Value self, Args args) {
  ThisTransform(vm, self)->SetPan(NumberArg(vm, args, 0, NAN));
  return Value();
}

// Script units (1 = full) to the player's whole percents.
player::SoundTransform ToPlayer(const SoundTransformObject& t) {
  // Truncates toward zero after scaling. For example, 0.5 becomes 50, 0.257 becomes 25 and -0.5
  // becomes -50, while NaN and infinities become 0.
  const auto percent = [](double v) { return std::isfinite(v) ? std::trunc(v * 100) : 0.0; };
  player::SoundTransform out;
  out.volume = percent(t.volume);
  out.left_to_left = percent(t.left_to_left);
  out.left_to_right = percent(t.left_to_right);
  out.right_to_right = percent(t.right_to_right);
  out.right_to_left = percent(t.right_to_left);
  return out;
}

// Builds a fresh SoundTransform on each call, with TransformCtor's defaults overwritten by the
// player values divided by 100. Changing the returned object reaches the player only when it is
// assigned back.
Value FromPlayer(VM& vm, const player::SoundTransform& t) {
  auto* made =
      static_cast<SoundTransformObject*>(vm.ConstructClass(vm.FindClass(u"flash.media.SoundTransform"), {}));
  made->volume = t.volume / 100;
  made->left_to_left = t.left_to_left / 100;
  made->left_to_right = t.left_to_right / 100;
  made->right_to_right = t.right_to_right / 100;
  made->right_to_left = t.right_to_left / 100;
  return Value::Obj(made);
}

// A SoundTransform argument; TypeError 2007 for null.
player::SoundTransform TransformArg(VM& vm, Args args, const char16_t* name) {
  // Only the first argument is read. A non-null value that is not a SoundTransform fails in
  // ThisTransform with TypeError 1034.
  if (args.empty() || args[0].IsNullish()) vm.ThrowError(ErrorType::kTypeError, 2007, {name});
  return ToPlayer(*ThisTransform(vm, args[0]));
}

// --- SoundMixer ---

Value MixerTransform(VM& vm, Value, Args) {
  player::Stage* stage = StageOf(vm);
  // The mixer-wide transform is the one the script sounds keep for owner 0.
  return FromPlayer(vm, stage ? stage->script_sounds().OwnerTransform(0) : player::SoundTransform{});
}
Value SetMixerTransform(VM& vm, Value, Args args) {
  // The argument is checked before the stage is, so a bad argument throws even when no stage is
  // attached.
  const player::SoundTransform t = TransformArg(vm, args, u"sndTransform");
  if (player::Stage* stage = StageOf(vm)) stage->script_sounds().SetOwnerTransform(0, t);
  return Value();
}
Value StopAll(VM& vm, Value, Args) {
  if (player::Stage* stage = StageOf(vm)) stage->script_sounds().StopAll();
  return Value();
}
Value BufferTime(VM& vm, Value, Args) {
  return Value::Int(Display(vm).sound_buffer_time);
}
Value SetBufferTime(VM& vm, Value, Args args) {
  // Stored in DisplayState only; a call with no argument sets 0.
  Display(vm).sound_buffer_time = args.empty() ? 0 : vm.ToInt32(args[0]);
  return Value();
}
// Shared by areSoundsInaccessible, isBuffering and isURLInaccessible.
Value False(VM&, Value, Args) {
  return Value::Bool(false);
}

// --- Sound ---

Object* AllocSound(VM& vm, ClassObject*) {
  return vm.heap().Make<SoundObject>();
}

// A library sound is the one SymbolClass binds to the instance's class or a class it extends.
void SoundCtor(VM& vm, Object* instance, Args) {
  auto* sound = static_cast<SoundObject*>(instance);
  player::Stage* stage = StageOf(vm);
  if (!stage) return;
  const player::Movie& movie = stage->movie();
  for (const ClassObject* klass = instance->klass(); klass; klass = klass->super_class) {
    std::u16string name = klass->full_name;
    if (const auto colons = name.find(u"::"); colons != std::u16string::npos)
      name = name.substr(0, colons) + u'.' + name.substr(colons + 2);
    const std::string wanted = Utf16ToUtf8(name);
    for (const player::Frame& frame : movie.root().frames)
      for (const player::SymbolClassEntry& entry : frame.symbol_classes)
        if (entry.class_name == wanted && player::ScriptSounds::FindSound(movie, entry.character)) {
          sound->movie = &movie;
          sound->character = entry.character;
          return;
        }
  }
}

const player::SoundCharacter* CharacterOf(const SoundObject& sound) {
  return sound.movie ? player::ScriptSounds::FindSound(*sound.movie, sound.character) : nullptr;
}

Value SoundLength(VM& vm, Value self, Args) {
  const player::SoundCharacter* c = CharacterOf(*ThisSound(vm, self));
  // The length is DurationMs of the bound character, or 0 when unbound.
  return Value::Numeric(c ? player::ScriptSounds::DurationMs(*c) : 0);
}
Value SoundBytes(VM& vm, Value self, Args) {
  const player::SoundCharacter* c = CharacterOf(*ThisSound(vm, self));
  // bytesLoaded and bytesTotal both use this getter, so they always report the same size.
  return Value::Numeric(c ? static_cast<double>(c->data.size()) : 0);
}
Value SoundUrl(VM& vm, Value self, Args) {
  // The call is made only to raise the receiver TypeError; url always reads null.
  ThisSound(vm, self);
  return Value::Null();
}
Value SoundId3(VM& vm, Value self, Args) {
  ThisSound(vm, self);
  // Each read builds a new ID3Info, and every field of it reads null.
  return Value::Obj(vm.ConstructClass(vm.FindClass(u"flash.media.ID3Info"), {}));
}

Value SoundPlay(VM& vm, Value self, Args args) {
  SoundObject* sound = ThisSound(vm, self);
  player::Stage* stage = StageOf(vm);
  // The channel is built before the checks; when there is no stage or no bound sound, it is
  // dropped and play returns null.
  auto* channel =
      static_cast<SoundChannelObject*>(vm.ConstructClass(vm.FindClass(u"flash.media.SoundChannel"), {}));
  if (!stage || !CharacterOf(*sound)) return Value::Null();
  const double start_ms = NumberArg(vm, args, 0, 0);
  // ToInt32 turns undefined into 0. The std::max below turns 0 or any negative count into 1 play,
  // while loops 3 stays 3.
  const int loops = args.size() > 1 ? vm.ToInt32(args[1]) : 0;
  auto& sounds = stage->script_sounds();
  // The start offset goes in as seconds, so play(1500) starts at 1.5.
  channel->handle = sounds.Start(*sound->movie, sound->character, 0, start_ms / 1000, std::max(1, loops));
  // A transform passed to play is applied to the new handle right after it starts, and is also
  // remembered on the channel for the getter.
  if (args.size() > 2 && !args[2].IsNullish()) {
    channel->transform = ToPlayer(*ThisTransform(vm, args[2]));
    sounds.SetSoundTransform(channel->handle, channel->transform);
  }
  // Only started sounds are registered; DispatchSoundCompletions finds channels by this handle to
  // send soundComplete.
  if (channel->handle) Display(vm).sound_channels[channel->handle] = channel;
  return Value::Obj(channel);
}

// --- SoundChannel ---

Object* AllocChannel(VM& vm, ClassObject*) {
  return vm.heap().Make<SoundChannelObject>();
}

Value ChannelPosition(VM& vm, Value self, Args) {
  SoundChannelObject* channel = ThisChannel(vm, self);
  player::Stage* stage = StageOf(vm);
  if (!stage || !channel->handle) return Value::Int(0);
  // An empty PositionMs result reads as 0, just as a missing stage or handle does.
  return Value::Numeric(stage->script_sounds().PositionMs(channel->handle).value_or(0));
}
Value ChannelTransform(VM& vm, Value self, Args) {
  // Reflects what was last stored on this channel, not a value read back from the player.
  return FromPlayer(vm, ThisChannel(vm, self)->transform);
}
Value SetChannelTransform(VM& vm, Value self, Args args) {
  SoundChannelObject* channel = ThisChannel(vm, self);
  channel->transform = TransformArg(vm, args, u"sndTransform");
  if (player::Stage* stage = StageOf(vm))
    stage->script_sounds().SetSoundTransform(channel->handle, channel->transform);
  return Value();
}
Value ChannelStop(VM& vm, Value self, Args) {
  SoundChannelObject* channel = ThisChannel(vm, self);
  // The handle is kept after stop. The channel leaves sound_channels at the next
  // DispatchSoundCompletions, once IsPlaying reports false.
  if (player::Stage* stage = StageOf(vm)) stage->script_sounds().Stop(channel->handle);
  return Value();
}
// Used for leftPeak and rightPeak, which always read 0.
Value Zero(VM&, Value, Args) {
  return Value::Int(0);
}

// --- ID3Info ---

Value Null(VM&, Value, Args) {
  return Value::Null();
}

}  // namespace

// Each completed handle fires at most once, because its entry is erased on the first match.
// Handles with no registered channel, such as channels dropped by play, are skipped.
void DispatchSoundCompletions(VM& vm) {
  player::Stage* stage = StageOf(vm);
  if (!stage) return;
  auto& channels = Display(vm).sound_channels;
  for (const player::ScriptSoundHandle handle : stage->script_sounds().TakeCompleted()) {
    const auto it = channels.find(handle);
    if (it == channels.end()) continue;
    DisplayNode* channel = it->second;
    // The entry is erased before dispatch because listeners run script that can start sounds and
    // change sound_channels, which may invalidate `it`.
    channels.erase(it);
    DispatchSimpleEvent(vm, channel, u"soundComplete");
  }
  // Runs after dispatch, so it drops channels that were stopped without completing. Sounds started
  // by listeners stay while they still play.
  std::erase_if(channels,
                [stage](const auto& entry) { return !stage->script_sounds().IsPlaying(entry.first); });
}

void InstallMediaClasses(VM& vm, ClassObject* dispatcher) {
  // SoundTransform and SoundChannel are sealed. Sound and SoundChannel extend `dispatcher`, so
  // both can take event listeners.
  ClassObject* transform = vm.DefineClass(u"flash.media", u"SoundTransform", vm.object_class, AllocTransform);
  transform->native_ctor = TransformCtor;
  transform->is_sealed = true;
  vm.DefineAccessor(transform, u"volume", GetVolume, SetVolume);
  vm.DefineAccessor(transform, u"leftToLeft", GetLeftToLeft, SetLeftToLeft);
  vm.DefineAccessor(transform, u"leftToRight", GetLeftToRight, SetLeftToRight);
  vm.DefineAccessor(transform, u"rightToRight", GetRightToRight, SetRightToRight);
  vm.DefineAccessor(transform, u"rightToLeft", GetRightToLeft, SetRightToLeft);
  vm.DefineAccessor(transform, u"pan", GetPan, SetPan);

  ClassObject* mixer = vm.DefineClass(u"flash.media", u"SoundMixer", vm.object_class);
  vm.DefineAccessor(mixer, u"soundTransform", MixerTransform, SetMixerTransform, true);
  vm.DefineAccessor(mixer, u"bufferTime", BufferTime, SetBufferTime, true);
  vm.DefineMethod(mixer, u"stopAll", StopAll, 0);
  vm.DefineMethod(mixer, u"areSoundsInaccessible", False, 0);

  ClassObject* sound = vm.DefineClass(u"flash.media", u"Sound", dispatcher, AllocSound);
  sound->native_ctor = SoundCtor;
  vm.DefineAccessor(sound, u"length", SoundLength, nullptr);
  vm.DefineAccessor(sound, u"bytesLoaded", SoundBytes, nullptr);
  vm.DefineAccessor(sound, u"bytesTotal", SoundBytes, nullptr);
  vm.DefineAccessor(sound, u"isBuffering", False, nullptr);
  vm.DefineAccessor(sound, u"isURLInaccessible", False, nullptr);
  vm.DefineAccessor(sound, u"url", SoundUrl, nullptr);
  vm.DefineAccessor(sound, u"id3", SoundId3, nullptr);
  vm.DefineProtoMethod(sound, u"play", SoundPlay, 0);

  ClassObject* channel = vm.DefineClass(u"flash.media", u"SoundChannel", dispatcher, AllocChannel);
  channel->is_sealed = true;
  vm.DefineAccessor(channel, u"position", ChannelPosition, nullptr);
  vm.DefineAccessor(channel, u"soundTransform", ChannelTransform, SetChannelTransform);
  vm.DefineAccessor(channel, u"leftPeak", Zero, nullptr);
  vm.DefineAccessor(channel, u"rightPeak", Zero, nullptr);
  vm.DefineProtoMethod(channel, u"stop", ChannelStop, 0);

  ClassObject* id3 = vm.DefineClass(u"flash.media", u"ID3Info", vm.object_class);
  for (const char16_t* name : {u"album", u"artist", u"comment", u"genre", u"songName", u"track", u"year"})
    vm.DefineAccessor(id3, name, Null, nullptr);
}

}  // namespace gleam::avm2

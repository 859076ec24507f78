/*
 * Connects ActionScript 1/2 to a movie's stage by serving three roles: the stage's script engine,
 * the interpreter's display world, and its host. The stage reports lifecycle and events through
 * DisplayObjectCreated, ConstructObject, DisplayObjectRemoved, the Dispatch methods and the frame
 * hooks, and each action list runs through RunBlock. Display objects and script objects are tied
 * by id in objects_, which is filled lazily by ScriptObject and pruned on removal. Every
 * script-side request first goes through Resolve, so a clip that was removed or is unknown turns
 * into a no-op or an empty result. The SWF version of the running code is tracked per action list
 * and per code buffer, and it decides case rules and version-gated members.
 */
#include "player/avm1/stage_engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <variant>

#include "player/avm1/display_classes.h"
#include "player/avm1/display_properties.h"
#include "player/avm1/paths.h"
#include "player/avm1/service_classes.h"
#include "player/avm1/sound_object.h"

namespace gleam::avm1 {
namespace {

// Used when the header's frame rate is zero or negative.
constexpr double kDefaultFrameRate = 12.0;
// 16 << 20 = 16,777,216 bytes, the largest file ReadFileBesideMovie will read.
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

// The method a clip event calls on the clip's script object.
const char* MethodOf(player::ClipEvent event) {
  // Events with no script method, such as construct, initialize and key press, give null, so only
  // clip actions handle them.
  switch (event) {
    case player::kClipLoad: return "onLoad";
    case player::kClipEnterFrame: return "onEnterFrame";
    case player::kClipUnload: return "onUnload";
    case player::kClipMouseMove: return "onMouseMove";
    case player::kClipMouseDown: return "onMouseDown";
    case player::kClipMouseUp: return "onMouseUp";
    case player::kClipKeyDown: return "onKeyDown";
    case player::kClipKeyUp: return "onKeyUp";
    case player::kClipData: return "onData";
    case player::kClipPress: return "onPress";
    case player::kClipRelease: return "onRelease";
    case player::kClipReleaseOutside: return "onReleaseOutside";
    case player::kClipRollOver: return "onRollOver";
    case player::kClipRollOut: return "onRollOut";
    case player::kClipDragOver: return "onDragOver";
    case player::kClipDragOut: return "onDragOut";
    default: return nullptr;
  }
}

const char* MethodOf(player::ButtonCondition transition) {
  // Only these seven button state transitions have methods; key-press conditions and other values
  // give null.
  switch (transition) {
    case player::kButtonIdleToOverUp: return "onRollOver";
    case player::kButtonOverUpToIdle: return "onRollOut";
    case player::kButtonOverUpToOverDown: return "onPress";
    case player::kButtonOverDownToOverUp: return "onRelease";
    case player::kButtonOverDownToOutDown: return "onDragOut";
    case player::kButtonOutDownToOverDown: return "onDragOver";
    case player::kButtonOutDownToIdle: return "onReleaseOutside";
    default: return nullptr;
  }
}

EngineLimits LimitsOf(const player::Movie& movie) {
  EngineLimits limits;
  // A recursion limit of zero or less in the movie keeps the engine's default call depth.
  if (movie.script_limits().max_recursion_depth > 0)
    limits.max_call_depth = movie.script_limits().max_recursion_depth;
  return limits;
}

}  // namespace

StageEngine::StageEngine(const player::Movie& movie, player::Stage& stage,
                         const player::ScriptEnvironment& environment)
    : movie_(movie),
      stage_(stage),
      environment_(environment),
      engine_(movie.header().version, *this, *this, LimitsOf(movie)) {
  const double rate = movie.header().frame_rate;
  // The rate is capped at 120 frames per second. For example, 24 fps gives 41.67 ms, 240 fps gives
  // 1000/120 = 8.33 ms, and 0 gives 1000/12 = 83.33 ms. MovieTimeMs multiplies the frames played
  // by this value.
  frame_ms_ = 1000.0 / (rate > 0.0 ? std::min(rate, 120.0) : kDefaultFrameRate);
  // An injected start time stands in for the system clock, which makes the clock scripts read
  // reproducible.
  if (environment.clock_start_ms) {
    clock_start_ms_ = static_cast<double>(*environment.clock_start_ms);
  } else {
    clock_start_ms_ = static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count());
  }
  // Each install may register prototypes through SetPrototype, so ScriptObject should not run
  // before these have run.
  InstallDisplayClasses(*this);
  InstallSoundClass(*this);
  InstallServiceClasses(*this);
}

StageEngine::~StageEngine() = default;

// --- the stage's side ---

ClipKind StageEngine::KindOf(const player::DisplayObject& object) const {
  // An object with no character, such as a level root, counts as a movie clip.
  if (!object.character) return ClipKind::kMovieClip;
  if (object.is_button()) return ClipKind::kButton;
  if (std::holds_alternative<player::SpriteCharacter>(*object.character)) return ClipKind::kMovieClip;
  if (std::holds_alternative<player::EditTextCharacter>(*object.character)) return ClipKind::kTextField;
  return ClipKind::kOther;
}

Object* StageEngine::ScriptObject(player::DisplayObject& object) {
  // One script object per display object id. Later calls return the cached object, so script-set
  // properties persist.
  const auto it = objects_.find(object.id);
  if (it != objects_.end()) return it->second;
  const ClipKind kind = KindOf(object);
  // Shapes, static text and bitmaps have no script object of their own: names and depths
  // that reach them give their parent's.
  if (kind == ClipKind::kOther && object.parent) return ScriptObject(*object.parent);
  // For kOther without a parent, prototypes_[3] is used, which may be null. Null falls back to
  // Object.prototype below.
  Object* proto = prototypes_[static_cast<int>(kind)];
  // Object.registerClass bindings give movie clips their class's prototype from the moment they
  // are created.
  if (kind == ClipKind::kMovieClip)
    if (Object* bound = RegisteredClass(object))
      if (Object* p = engine_.GetMember(bound, engine_.atoms.prototype).AsObjectOrNull()) proto = p;
  auto* made =
      engine_.heap().Make<ClipObject>(proto ? proto : engine_.object_prototype(), object.id, kind, this);
  objects_[object.id] = made;
  return made;
}

namespace {

std::string FoldedAscii(std::string text) {
  // Only ASCII letters fold. Non-ASCII names stay as they are, so they match only with the same
  // case.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

void StageEngine::RegisterClass(const std::string& name, Object* constructor) {
  // The table depends on the version of the code that calls registerClass. RegisteredClass instead
  // chooses by the version of the movie that shows the clip.
  const bool keeps_case = ActivationVersion() >= 7;
  auto& table = registered_classes_[keeps_case ? 1 : 0];
  const std::string key = keeps_case ? name : FoldedAscii(name);
  if (constructor)
    table[key] = constructor;
  else
    table.erase(key);
}

Object* StageEngine::RegisteredClass(const player::DisplayObject& object) {
  // Character id 0 has no symbol, so it can have no export name.
  if (object.character_id == 0) return nullptr;
  const player::Movie& movie = stage_.MovieOf(object);
  const bool keeps_case = movie.header().version >= 7;
  const auto& table = registered_classes_[keeps_case ? 1 : 0];
  if (table.empty()) return nullptr;
  // One character can have several export names, and the first one that has a registration wins.
  // For example, in a version 6 movie, registering "Foo" is stored as "foo", and it binds a symbol
  // exported as "FOO".
  for (const auto& [name, id] : movie.exports()) {
    if (id != object.character_id) continue;
    const auto it = table.find(keeps_case ? name : FoldedAscii(name));
    if (it != table.end()) return it->second;
  }
  return nullptr;
}

player::DisplayObject* StageEngine::Resolve(Object* clip) {
  // Only clip script objects carry a display id. Plain objects and removed clips give null.
  if (!clip || !clip->IsDisplayObject()) return nullptr;
  player::DisplayObject* object = stage_.Find(static_cast<ClipObject*>(clip)->id());
  return object && !object->removed ? object : nullptr;
}

void StageEngine::DisplayObjectCreated(player::DisplayObject& object) {
  // The script object is created eagerly, so that it exists before any script names the object.
  Object* self = ScriptObject(object);
  if (KindOf(object) != ClipKind::kTextField) return;
  // A text field is its own first listener.
  engine_.Define(self, "_listeners", Value(engine_.NewArray({Value(self)})), kDontEnum);
  SyncTextVariable(object);
}

namespace {

const player::EditTextCharacter* EditTextOf(const player::DisplayObject& object) {
  return object.character ? std::get_if<player::EditTextCharacter>(object.character) : nullptr;
}

}  // namespace

// A text field's variable: a name on the timeline that holds the field, or a path.
bool StageEngine::ReadTextVariable(player::DisplayObject& timeline, const std::string& name, Value* out) {
  Object* clip = ScriptObject(timeline);
  const std::u16string path = Utf8ToUtf16(name);
  // A plain name is read only when HasProperty finds it on the timeline. This lets
  // SyncTextVariable tell a missing variable from an existing one.
  if (!HasPathSeparator(path)) {
    String* key = engine_.NewString(path);
    if (!engine_.HasProperty(clip, key)) return false;
    *out = engine_.GetMember(clip, key);
    return true;
  }
  // A dotted or slashed path is resolved with the timeline as scope, as this, and as target.
  PathResolver paths(engine_, {clip}, clip, clip);
  return paths.GetVariable(path, out);
}

void StageEngine::WriteTextVariable(player::DisplayObject& timeline, const std::string& name,
                                    const Value& value) {
  Object* clip = ScriptObject(timeline);
  const std::u16string path = Utf8ToUtf16(name);
  if (!HasPathSeparator(path)) {
    engine_.SetMember(clip, engine_.NewString(path), value);
    return;
  }
  PathResolver paths(engine_, {clip}, clip, clip);
  paths.SetVariable(path, value);
}

void StageEngine::SyncTextVariable(player::DisplayObject& field) {
  const player::EditTextCharacter* edit = EditTextOf(field);
  // Fields with no variable name, with no parent to hold the variable, or that have been removed,
  // are left alone.
  if (!edit || edit->variable_name.empty() || !field.parent || field.removed) return;
  Value value;
  // A variable that is undefined is treated the same as a missing one.
  if (!ReadTextVariable(*field.parent, edit->variable_name, &value) || value.IsUndefined()) {
    // A variable that does not exist yet takes the field's text.
    WriteTextVariable(*field.parent, edit->variable_name, Value(engine_.NewStringUtf8(edit->text)));
    return;
  }
  // The variable's value is converted to text, and the field is updated only when that text
  // differs.
  const std::string text = engine_.ToUtf8(value);
  if (text == edit->text) return;
  // OwnEditText may give null, in which case the field keeps its text.
  if (player::EditTextCharacter* own = player::Stage::OwnEditText(field)) own->text = text;
}

void StageEngine::TextChangedByScript(player::DisplayObject& field) {
  const player::EditTextCharacter* edit = EditTextOf(field);
  // Unlike SyncTextVariable, this does not check removed, so a script's change is still written to
  // the variable.
  if (!edit || edit->variable_name.empty() || !field.parent) return;
  WriteTextVariable(*field.parent, edit->variable_name, Value(engine_.NewStringUtf8(edit->text)));
}

void StageEngine::ConstructObject(player::DisplayObject& object) {
  // Runs every clip action whose event mask shares a bit with `events`.
  const auto run_clip_actions = [&](std::uint32_t events) {
    if (!object.clip_actions) return;
    for (const player::ClipAction& action : *object.clip_actions)
      if (action.events & events) RunBlock(object, action.actions);
  };
  Object* self = ScriptObject(object);
  // Only movie clips take a registered class. Buttons and text fields keep their kind's prototype.
  Object* bound = KindOf(object) == ClipKind::kMovieClip ? RegisteredClass(object) : nullptr;
  // A class registered after the clip was placed (by the frame's init actions) still binds it.
  if (bound)
    if (Object* proto = engine_.GetMember(bound, engine_.atoms.prototype).AsObjectOrNull())
      self->set_proto(proto);
  run_clip_actions(player::kClipConstruct);
  // The init object is used by exactly one construction: it is cleared before its enumerable
  // properties are copied onto the clip. This happens after the construct actions and before the
  // class constructor runs.
  if (Object* init = pending_init_) {
    pending_init_ = nullptr;
    for (String* name : engine_.EnumerableNames(init))
      engine_.SetMember(self, name, engine_.GetMember(init, name));
  }
  // Construct actions or the init copy may have removed the clip. A removed clip is not passed to
  // its constructor or to onConstruct.
  if (bound && !object.removed) {
    const Value constructor(bound);
    // A binding whose value is not a function still supplies the prototype above, but nothing is
    // called.
    if (bound->AsFunction()) {
      // The constructor runs on the clip itself, as `new` would run it on a new object.
      engine_.Define(self, engine_.atoms.constructor, constructor);
      engine_.Define(self, engine_.atoms.constructor_internal, constructor);
      engine_.CallFromHost(constructor, self, Args());
    }
  }
  if (KindOf(object) == ClipKind::kMovieClip && !object.removed) {
    const Value on_construct = engine_.GetMember(self, engine_.Intern("onConstruct"));
    if (on_construct.IsObject() && on_construct.object()->AsFunction())
      engine_.CallFromHost(on_construct, self, Args());
  }
  // Clips the timeline places had their initialize events from the queue, before this.
  if (object.placed_by_script) run_clip_actions(player::kClipInitialize);
}

void StageEngine::DisplayObjectRemoved(player::DisplayObject& object) {
  // Dropping the cached script object means a later ScriptObject for this id would build a new
  // one.
  objects_.erase(object.id);
  locked_roots_.erase(object.id);
}

void StageEngine::RunBlock(player::DisplayObject& target, const player::ActionBlock& block) {
  if (block.empty() || !block.movie) return;
  // A block with no version of its own uses the stage movie's version.
  const int version = block.swf_version ? block.swf_version : movie_.header().version;
  // emplace keeps the first version recorded for a code buffer. ActivationVersion later reads it
  // for functions defined in that code.
  code_versions_.emplace(block.movie.get(), version);
  running_versions_.push_back(version);
  // The end offset is computed in size_t so that offset plus length does not wrap the narrower
  // field type.
  engine_.RunActions(block.movie, block.offset, std::size_t{block.offset} + block.length,
                     ScriptObject(target));
  running_versions_.pop_back();
}

int StageEngine::ActivationVersion() const {
  // A function that is running reports the version of the code it came from. This holds even when
  // another movie's action list called it.
  if (const Function* function = engine_.running_function()) {
    const auto it = code_versions_.find(function->code().get());
    if (it != code_versions_.end()) return it->second;
  }
  return running_versions_.empty() ? movie_.header().version : running_versions_.back();
}

double StageEngine::EmptyBoundsPixels() {
  // The flag is sticky: once set, it stays set for every later call.
  if (movie_.header().version >= 8 || ActivationVersion() >= 8) empty_bounds_rounded_ = true;
  // 0x7ffffff = 134,217,727 twips / 20 = 6,710,886.35 px. The rounded 2^27 = 134,217,728 twips /
  // 20 = 6,710,886.4 px.
  return empty_bounds_rounded_ ? 6710886.4 : 6710886.35;
}

void StageEngine::RunFrameActions(player::DisplayObject& target, const player::ActionBlock& block) {
  RunBlock(target, block);
}

void StageEngine::RunInitActions(player::DisplayObject& root, std::uint16_t,
                                 const player::ActionBlock& block) {
  RunBlock(root, block);
}

void StageEngine::DispatchClipEvent(player::DisplayObject& object, player::ClipEvent event,
                                    std::uint8_t key_code) {
  Object* self = ScriptObject(object);
  if (object.clip_actions) {
    for (const player::ClipAction& action : *object.clip_actions) {
      if (!(action.events & event)) continue;
      // Key-press actions run only for the key they name.
      if (event == player::kClipKeyPress && action.key_code != key_code) continue;
      RunBlock(object, action.actions);
    }
  }
  const char* method = MethodOf(event);
  // Clip actions above run even for a removed object. The script method is then skipped for it,
  // unless the event is unload.
  if (!method || (object.removed && event != player::kClipUnload)) return;
  const Value handler = engine_.GetMember(self, engine_.Intern(method));
  if (handler.IsObject() && handler.object()->AsFunction()) engine_.CallFromHost(handler, self, Args());
}

void StageEngine::DispatchButtonEvent(player::DisplayObject& button, player::ButtonCondition transition,
                                      std::uint8_t key_code) {
  const auto* sprite = button.character ? std::get_if<player::SpriteCharacter>(button.character) : nullptr;
  // A button's actions run on the timeline that holds it.
  player::DisplayObject* timeline = button.parent ? button.parent : &button;
  if (sprite && sprite->button) {
    for (const player::ButtonAction& action : sprite->button->actions) {
      // When a key code is given, only actions with that key match and the transition is ignored.
      // Otherwise actions are matched on the condition bits.
      const bool matches = key_code ? action.key_code == key_code : (action.conditions & transition) != 0;
      if (matches) RunBlock(*timeline, action.actions);
    }
  }
  // Key presses call no script method.
  const char* method = key_code ? nullptr : MethodOf(transition);
  if (!method) return;
  Object* self = ScriptObject(button);
  const Value handler = engine_.GetMember(self, engine_.Intern(method));
  if (handler.IsObject() && handler.object()->AsFunction()) engine_.CallFromHost(handler, self, Args());
}

void StageEngine::FrameStarting() {
  // Timers fire before sound completions, and both fire before the frame's actions.
  engine_.RunTimers();
  DispatchSoundCompletions(*this);
}

void StageEngine::CollectGarbage() {
  // Between frames, once the scripts have run: text fields show their variables' values.
  std::vector<player::DisplayObject*> fields;
  // Fields are gathered first because syncing can call ScriptObject, which inserts into objects_.
  // Inserting while iterating the map would break the iteration.
  for (const auto& [id, clip] : objects_)
    if (clip->kind() == ClipKind::kTextField)
      if (player::DisplayObject* object = Resolve(clip)) fields.push_back(object);
  for (player::DisplayObject* field : fields) SyncTextVariable(*field);
  engine_.MaybeCollect();
}

// --- the display world ---

Object* StageEngine::Level(int level) {
  player::DisplayObject* root = stage_.Level(level);
  return root ? ScriptObject(*root) : nullptr;
}

Object* StageEngine::Root(Object* clip) {
  player::DisplayObject* object = Resolve(clip);
  // Stops at the first ancestor with _lockroot set, or at the top object. An unresolved clip does
  // not enter the loop and gets _level0.
  for (player::DisplayObject* o = object; o; o = o->parent)
    if (!o->parent || locked_roots_.count(o->id)) return ScriptObject(*o);
  return Level(0);
}

bool StageEngine::IsRemoved(Object* clip) {
  return clip && clip->IsDisplayObject() && Resolve(clip) == nullptr;
}

Object* StageEngine::Parent(Object* clip) {
  player::DisplayObject* object = Resolve(clip);
  return object && object->parent ? ScriptObject(*object->parent) : nullptr;
}

Object* StageEngine::Child(Object* clip, std::u16string_view name) {
  player::DisplayObject* object = Resolve(clip);
  if (!object || name.empty()) return nullptr;
  player::DisplayObject* child = stage_.FindChild(*object, Utf16ToUtf8(name), engine_.swf_version() >= 7);
  return child ? ScriptObject(*child) : nullptr;
}

std::u16string StageEngine::TargetPath(Object* clip) {
  player::DisplayObject* object = Resolve(clip);
  if (!object) return u"";
  std::u16string path;
  // For example, clip b inside a on level 0 gives "_level0.a.b". The root that ends the loop
  // supplies the level number through its depth.
  for (; object && object->parent; object = object->parent) path = u"." + Utf8ToUtf16(object->name) + path;
  return u"_level" + Utf8ToUtf16(std::to_string(object ? object->depth : 0)) + path;
}

std::u16string StageEngine::SlashPath(Object* clip) {
  player::DisplayObject* object = Resolve(clip);
  return object ? SlashPathOf(*object) : u"";
}

std::u16string StageEngine::SlashPathOf(player::DisplayObject& start) {
  player::DisplayObject* object = &start;
  std::u16string path;
  for (; object && object->parent; object = object->parent) path = u"/" + Utf8ToUtf16(object->name) + path;
  // Above _level0 the level's name leads the path.
  if (object && object->depth > 0) return u"_level" + Utf8ToUtf16(std::to_string(object->depth)) + path;
  return path.empty() ? u"/" : path;
}

void StageEngine::Play(Object* clip) {
  if (player::DisplayObject* object = Resolve(clip)) stage_.SetPlaying(*object, true);
}

void StageEngine::Stop(Object* clip) {
  if (player::DisplayObject* object = Resolve(clip)) stage_.SetPlaying(*object, false);
}

void StageEngine::GotoFrame(Object* clip, int frame, bool play) {
  player::DisplayObject* object = Resolve(clip);
  if (!object || !object->sprite) return;
  stage_.GotoFrame(*object, frame);
  stage_.SetPlaying(*object, play);
}

bool StageEngine::GotoLabel(Object* clip, std::u16string_view label, bool play) {
  const int frame = FrameOfLabel(clip, label);
  if (frame < 0) return false;
  GotoFrame(clip, frame, play);
  return true;
}

void StageEngine::NextFrame(Object* clip) {
  if (player::DisplayObject* object = Resolve(clip); object && object->sprite)
    GotoFrame(clip, object->sprite->current_frame + 1, false);
}

void StageEngine::PreviousFrame(Object* clip) {
  if (player::DisplayObject* object = Resolve(clip); object && object->sprite)
    GotoFrame(clip, std::max(0, object->sprite->current_frame - 1), false);
}

int StageEngine::CurrentFrame(Object* clip) {
  player::DisplayObject* object = Resolve(clip);
  return object && object->sprite ? object->sprite->current_frame : 0;
}

int StageEngine::TotalFrames(Object* clip) {
  player::DisplayObject* object = Resolve(clip);
  // FramesLoaded reuses this, so every frame counts as loaded.
  return object && object->sprite ? static_cast<int>(object->sprite->timeline->frames.size()) : 0;
}

int StageEngine::FrameOfLabel(Object* clip, std::u16string_view label) {
  player::DisplayObject* object = Resolve(clip);
  return object ? stage_.FindLabel(*object, Utf16ToUtf8(label)) : -1;
}

void StageEngine::CallFrame(Object* clip, int frame) {
  player::DisplayObject* object = Resolve(clip);
  if (!object || !object->sprite) return;
  const auto& frames = object->sprite->timeline->frames;
  // Frame indexes are zero-based. An index outside the timeline does nothing.
  if (frame < 0 || frame >= static_cast<int>(frames.size())) return;
  for (const player::ActionBlock& block : frames[static_cast<std::size_t>(frame)].actions)
    RunBlock(*object, block);
}

Value StageEngine::GetProperty(Object* clip, int index) {
  player::DisplayObject* object = Resolve(clip);
  return object ? GetDisplayProperty(*this, *object, index) : Value();
}

void StageEngine::SetProperty(Object* clip, int index, const Value& value) {
  if (player::DisplayObject* object = Resolve(clip)) SetDisplayProperty(*this, *object, index, value);
}

bool StageEngine::GetClipMember(ClipObject& clip, String* key, Value* out) {
  // An own property that a script has set takes precedence. Returning false lets the ordinary
  // lookup find it.
  if (clip.FindOwn(key)) return false;
  player::DisplayObject* object = Resolve(&clip);
  if (!object) return false;
  const std::u16string& name = key->text();
  if (name.empty()) return false;
  if (name[0] == u'_') {
    String* folded = key->folded();
    // The path names are compared in folded form, so _PARENT and _parent are the same.
    if (folded == engine_.atoms.parent->folded()) {
      *out = object->parent ? Value(ScriptObject(*object->parent)) : Value();
      return true;
    }
    if (folded == engine_.atoms.root->folded()) {
      *out = Value(Root(&clip));
      return true;
    }
    if (folded == engine_.Intern("_lockroot")) {
      *out = Value(locked_roots_.count(object->id) > 0);
      return true;
    }
    if (folded == engine_.atoms.global->folded()) {
      *out = Value(engine_.global());
      return true;
    }
    if (const int level = LevelNumber(name); level >= 0) {
      Object* found = Level(level);
      // A level that does not exist falls through to the ordinary lookup rather than giving
      // undefined.
      if (!found) return false;
      *out = Value(found);
      return true;
    }
  }
  if (object->sprite) {
    // Child instance names are checked before display properties, so a child named like a property
    // hides that property. From version 7, the comparison keeps case.
    if (player::DisplayObject* child =
            stage_.FindChild(*object, Utf16ToUtf8(name), engine_.swf_version() >= 7)) {
      *out = Value(ScriptObject(*child));
      return true;
    }
  }
  const int index = DisplayPropertyIndex(name);
  if (index >= 0) {
    *out = GetDisplayProperty(*this, *object, index);
    return true;
  }
  // blendMode is a virtual member only from version 8. Older movies see an ordinary property.
  if (engine_.swf_version() >= 8 && key->folded() == engine_.Intern("blendmode")) {
    *out = GetBlendMode(engine_, *object);
    return true;
  }
  return false;
}

bool StageEngine::SetClipMember(ClipObject& clip, String* key, const Value& value) {
  // Any value is converted to a boolean. A removed clip accepts the assignment but nothing is
  // recorded.
  if (key->folded() == engine_.Intern("_lockroot")) {
    if (player::DisplayObject* object = Resolve(&clip)) {
      if (engine_.ToBoolean(value))
        locked_roots_.insert(object->id);
      else
        locked_roots_.erase(object->id);
    }
    return true;
  }
  const int index = DisplayPropertyIndex(key->text());
  if (index < 0 && engine_.swf_version() >= 8 && key->folded() == engine_.Intern("blendmode")) {
    if (player::DisplayObject* object = Resolve(&clip)) SetBlendMode(engine_, *object, value);
    return true;
  }
  // An unknown name returns false, so the engine stores it as an ordinary property.
  if (index < 0) return false;
  if (player::DisplayObject* object = Resolve(&clip)) SetDisplayProperty(*this, *object, index, value);
  return true;
}

void StageEngine::ClipChildNames(ClipObject& clip, std::vector<String*>& names) {
  player::DisplayObject* object = Resolve(&clip);
  if (!object || !object->sprite) return;
  // Walks the container in reverse order and lists only named children that have not been removed.
  for (auto it = object->sprite->objects.rbegin(); it != object->sprite->objects.rend(); ++it)
    if (!it->second.name.empty() && !it->second.removed) names.push_back(engine_.Intern(it->second.name));
}

void StageEngine::CloneSprite(Object* source, std::u16string_view name, int depth) {
  if (player::DisplayObject* object = Resolve(source))
    stage_.Duplicate(*object, Utf16ToUtf8(name), depth + player::kScriptDepthOffset);
}

void StageEngine::RemoveSprite(Object* clip) {
  player::DisplayObject* object = Resolve(clip);
  // Only what scripts may own goes: objects at script depths.
  if (object && object->parent && object->script_depth() >= 0) stage_.Remove(*object);
}

void StageEngine::TraceRoots(Tracer& tracer) {
  for (const auto& [id, object] : objects_) tracer.Mark(object);
  for (Object* proto : prototypes_) tracer.Mark(proto);
  for (const auto& table : registered_classes_)
    for (const auto& [name, constructor] : table) tracer.Mark(constructor);
  for (const auto& [handle, sound] : sound_objects_) tracer.Mark(sound);
  tracer.Mark(pending_init_);
  // Loads that are completing have been moved out of loads_, so both lists are marked. This keeps
  // their clips, loaders and callback arguments alive while they run.
  for (const std::vector<PendingLoad>* list : {&loads_, &completing_}) {
    for (const PendingLoad& load : *list) {
      tracer.Mark(load.clip);
      tracer.Mark(load.loader);
      const auto mark = [&tracer](const Value& value) {
        if (value.IsObject()) tracer.Mark(value.object());
        // Strings are heap values too, so a string function value or argument must also be marked.
        if (value.IsString()) tracer.Mark(value.string());
      };
      mark(load.function);
      for (const Value& arg : load.args) mark(arg);
    }
  }
}

// --- the host ---

void StageEngine::Trace(std::string_view line) {
  if (environment_.trace) environment_.trace(line);
}

void StageEngine::Warn(std::string_view message) {
  if (environment_.warning) environment_.warning(message);
}

double StageEngine::MovieTimeMs() {
  // Time in the movie comes from frames played, not from the wall clock. For example, 30 frames at
  // 12 fps gives 30 × 83.33 = 2500 ms.
  return static_cast<double>(stage_.frames_played()) * frame_ms_;
}

double StageEngine::LocalOffsetMs(double utc_ms) {
  // NaN and infinities get offset 0.
  if (!std::isfinite(utc_ms)) return 0;
  // The time is floored to whole seconds so that instants before 1970 fall in the right second.
  const std::time_t seconds = static_cast<std::time_t>(std::floor(utc_ms / 1000.0));
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return 0;
  // tm_gmtoff is in seconds east of UTC. For example, UTC+2 gives 7,200,000 ms.
  return static_cast<double>(local.tm_gmtoff) * 1000.0;
}

std::optional<std::string> StageEngine::ReadFileBesideMovie(std::string_view relative_path) {
  if (environment_.movie_path.empty()) return std::nullopt;
  // A query ("movie.swf?a=1") names the file before it.
  const std::filesystem::path relative{std::string(relative_path.substr(0, relative_path.find('?')))};
  if (relative.empty() || relative.is_absolute()) return std::nullopt;
  // Any ".." component is rejected, which keeps reads inside the movie's folder and its
  // subfolders.
  for (const auto& part : relative)
    if (part == "..") return std::nullopt;
  const std::filesystem::path path = std::filesystem::path(environment_.movie_path).parent_path() / relative;
  std::error_code error;
  // Files that are not regular, that fail to stat, or that are larger than 16 MiB give nullopt.
  if (!std::filesystem::is_regular_file(path, error) ||
      std::filesystem::file_size(path, error) > kMaxFileBytes)
    return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  // The whole file is read as raw bytes, with no text-mode conversion.
  return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace gleam::avm1

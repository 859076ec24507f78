// MovieClip.prototype: timeline control, depths, attach and duplicate, bounds and coordinate
// conversions, as Flash Player gives them to ActionScript 1 and 2.
#include <cmath>
#include <limits>
#include <memory>

#include "player/avm1/bitmap_data_object.h"
#include "player/avm1/display_classes.h"
#include "player/avm1/native_class.h"
#include "player/avm1/paths.h"
#include "player/avm1/stage_engine.h"
#include "player/avm1/text_format_object.h"
#include "player/display_bounds.h"

namespace gleam::avm1 {
namespace {

// Script depths scripts may create at and remove from.
constexpr double kLowestScriptDepth = -16384;
// Any depth between these bounds is shifted by player::kScriptDepthOffset in TagDepth; a depth
// outside them turns the call into a no-op wherever TagDepth decides it.
constexpr double kHighestScriptDepth = 2130706427;

// Falsy when there is no StageEngine, when self is null, or when self resolves to no display
// object; every method below returns early in that case.
struct Clip {
  StageEngine* stage = nullptr;
  player::DisplayObject* object = nullptr;
  explicit operator bool() const { return object != nullptr; }
};

Clip ClipOf(Engine& engine, Object* self) {
  StageEngine* stage = StageOf(engine);
  if (!stage || !self) return {};
  return {stage, stage->Resolve(self)};
}

// A depth argument as a tag depth, or nothing when it is out of the scripts' range.
std::optional<int> TagDepth(Engine& engine, const Value& value) {
  // ToInt32 runs before the range check, so a fractional depth such as 3.7 is tested and used as
  // 3.
  const double depth = engine.ToInt32(value);
  if (depth < kLowestScriptDepth || depth > kHighestScriptDepth) return std::nullopt;
  return static_cast<int>(depth) + player::kScriptDepthOffset;
}

// A frame argument: a label, or a 1-based number (numeric strings that name no label count).
int FrameArgument(Engine& engine, StageEngine& stage, Object* self, const Value& value) {
  if (value.IsString()) {
    const int labelled = stage.FrameOfLabel(self, value.string()->text());
    // A label match wins even over a string that looks like a number.
    if (labelled >= 0) return labelled;
  }
  const double n = engine.ToNumber(value);
  if (!std::isfinite(n)) return -1;
  // The result is a 0-based frame, and -1 means no frame. Example: 3 gives 2, 2.9 truncates to 2
  // and gives 1, and 0 or NaN gives -1. The clamp keeps the int cast in range.
  return static_cast<int>(std::clamp(std::trunc(n), -1.0, 1e9)) - 1;
}

Value Goto(Engine& engine, Object* self, const Args& args, bool play) {
  Clip clip = ClipOf(engine, self);
  if (!clip || args.empty()) return Value();
  Value frame_value = args[0];
  // "path:frame" names a frame of another clip, the path read from this one.
  if (frame_value.IsString()) {
    const std::u16string& text = frame_value.string()->text();
    if (const auto colon = text.rfind(u':'); colon != std::u16string::npos) {
      PathResolver paths(engine, {self}, self, self);
      self = paths.ResolveTarget(std::u16string_view(text).substr(0, colon));
      // A path that finds nothing, or finds no object on the stage, ends the call without moving
      // any timeline.
      if (!self || !clip.stage->Resolve(self)) return Value();
      frame_value = Value(engine.NewString(text.substr(colon + 1)));
    }
  }
  const int frame = FrameArgument(engine, *clip.stage, self, frame_value);
  // An unknown label, a frame number of 0 or less, and a non-number all leave the timeline where
  // it is.
  if (frame >= 0) clip.stage->GotoFrame(self, frame, play);
  return Value();
}

Value GotoAndPlay(Engine& engine, Object* self, const Args& args) {
  return Goto(engine, self, args, true);
}

Value GotoAndStop(Engine& engine, Object* self, const Args& args) {
  return Goto(engine, self, args, false);
}

Value PlayMethod(Engine& engine, Object* self, const Args&) {
  if (Clip clip = ClipOf(engine, self)) clip.stage->Play(self);
  return Value();
}

Value StopMethod(Engine& engine, Object* self, const Args&) {
  if (Clip clip = ClipOf(engine, self)) clip.stage->Stop(self);
  return Value();
}

Value NextFrameMethod(Engine& engine, Object* self, const Args&) {
  if (Clip clip = ClipOf(engine, self)) clip.stage->NextFrame(self);
  return Value();
}

Value PrevFrameMethod(Engine& engine, Object* self, const Args&) {
  if (Clip clip = ClipOf(engine, self)) clip.stage->PreviousFrame(self);
  return Value();
}

Value GetDepth(Engine& engine, Object* self, const Args&) {
  Clip clip = ClipOf(engine, self);
  return clip ? Value(clip.object->script_depth()) : Value();
}

Value GetNextHighestDepth(Engine& engine, Object* self, const Args&) {
  Clip clip = ClipOf(engine, self);
  if (!clip || !clip.object->sprite) return Value();
  int next = 0;
  const auto& children = clip.object->sprite->objects;
  // The last entry of children gives the highest script depth; the result is one above it but
  // never below 0. Example: -5 gives 0 and 10 gives 11; with no children the result is 0.
  if (!children.empty()) next = std::max(0, children.rbegin()->second.script_depth() + 1);
  return Value(next);
}

Value GetInstanceAtDepth(Engine& engine, Object* self, const Args& args) {
  Clip clip = ClipOf(engine, self);
  if (!clip || args.empty()) return Value();
  const auto depth = TagDepth(engine, args[0]);
  if (!depth) return Value();
  player::DisplayObject* found = clip.stage->stage().AtDepth(*clip.object, *depth);
  // A removed object still found at that depth is reported as undefined.
  return found && !found->removed ? Value(clip.stage->ScriptObject(*found)) : Value();
}

Value SwapDepths(Engine& engine, Object* self, const Args& args) {
  Clip clip = ClipOf(engine, self);
  // A clip with no parent, such as a root, cannot swap and nothing happens.
  if (!clip || args.empty() || !clip.object->parent) return Value();
  player::DisplayObject& object = *clip.object;
  int depth = 0;
  // The argument has three forms: a sibling clip (it must share the parent, otherwise nothing
  // happens), a non-numeric string naming a sibling (case-sensitive from SWF 7), or a script
  // depth. Both clips that take part are marked placed_by_script.
  if (Object* other = args[0].AsObjectOrNull(); other && other->IsDisplayObject()) {
    player::DisplayObject* target = clip.stage->Resolve(other);
    if (!target || target->parent != object.parent) return Value();
    depth = target->depth;
    target->placed_by_script = true;
  } else if (args[0].IsString() && !std::isfinite(engine.ToNumber(args[0]))) {
    player::DisplayObject* target =
        clip.stage->stage().FindChild(*object.parent, engine.ToUtf8(args[0]), engine.swf_version() >= 7);
    if (!target) return Value();
    depth = target->depth;
    target->placed_by_script = true;
  } else {
    const auto tag_depth = TagDepth(engine, args[0]);
    if (!tag_depth) return Value();
    depth = *tag_depth;
    if (player::DisplayObject* there = clip.stage->stage().AtDepth(*object.parent, depth))
      there->placed_by_script = true;
  }
  object.placed_by_script = true;
  clip.stage->stage().SwapDepths(object, depth);
  return Value();
}

void CopyInitObject(Engine& engine, StageEngine& stage, const Value& init) {
  // The init object stays pending on the stage until the next Created call clears it, so it
  // applies only to the clip created in between. A non-object argument leaves the pending value as
  // it is.
  if (Object* o = init.AsObjectOrNull()) stage.SetPendingInitObject(o);
  (void)engine;
}

Value Created(StageEngine& stage, player::DisplayObject* made) {
  // Clearing happens even when creation failed (made is null), so a pending init object never
  // carries over to a later creation.
  stage.SetPendingInitObject(nullptr);
  return made ? Value(stage.ScriptObject(*made)) : Value();
}

Value AttachMovie(Engine& engine, Object* self, const Args& args) {
  Clip clip = ClipOf(engine, self);
  if (!clip || args.size() < 3 || !clip.object->sprite) return Value();
  const player::Movie& movie = clip.stage->stage().MovieOf(*clip.object);
  // The linkage name is looked up among the exports of the movie that defined this clip. An id of
  // 0 means no such export, and only sprite characters can be attached.
  const std::uint16_t id = movie.FindExport(engine.ToUtf8(args[0]));
  const player::Character* character = id ? movie.Find(id) : nullptr;
  if (!character || !std::holds_alternative<player::SpriteCharacter>(*character)) return Value();
  const auto depth = TagDepth(engine, args[2]);
  if (!depth) return Value();
  // The depth check above runs before the init object is stored, so an early return leaves nothing
  // pending.
  CopyInitObject(engine, *clip.stage, args[3]);
  return Created(*clip.stage,
                 clip.stage->stage().CreateObject(*clip.object, id, *depth, engine.ToUtf8(args[1])));
}

Value CreateEmptyMovieClip(Engine& engine, Object* self, const Args& args) {
  Clip clip = ClipOf(engine, self);
  if (!clip || args.size() < 2 || !clip.object->sprite) return Value();
  const auto depth = TagDepth(engine, args[1]);
  if (!depth) return Value();
  return Created(*clip.stage,
                 clip.stage->stage().CreateObject(*clip.object, 0, *depth, engine.ToUtf8(args[0])));
}

Value DuplicateMovieClip(Engine& engine, Object* self, const Args& args) {
  Clip clip = ClipOf(engine, self);
  // Duplication needs a parent, so a root clip cannot be duplicated.
  if (!clip || args.size() < 2 || !clip.object->parent) return Value();
  const auto depth = TagDepth(engine, args[1]);
  if (!depth) return Value();
  CopyInitObject(engine, *clip.stage, args[2]);
  return Created(*clip.stage, clip.stage->stage().Duplicate(*clip.object, engine.ToUtf8(args[0]), *depth));
}

Value CreateTextField(Engine& engine, Object* self, const Args& args) {
  Clip clip = ClipOf(engine, self);
  if (!clip || args.size() < 6 || !clip.object->sprite) return Value();
  const auto depth = TagDepth(engine, args[1]);
  if (!depth) return Value();
  // Whole pixels; a negative size counts as its magnitude.
  const auto pixels = [&](const Value& v) {
    // The arguments are name, depth, x, y, width and height in pixels, and the result is in twips.
    // The clamp to ±1e8 keeps the product inside int32: 1e8 * 20 = 2e9, which is below 2^31.
    // Example: -50 gives -1000, and the bounds use 1000.
    return static_cast<std::int32_t>(std::clamp(static_cast<double>(engine.ToInt32(v)), -1e8, 1e8)) * 20;
  };
  player::EditTextCharacter edit;
  edit.bounds = {0, std::abs(pixels(args[4])), 0, std::abs(pixels(args[5]))};
  edit.read_only = true;
  auto character = std::make_unique<player::Character>(std::move(edit));
  player::DisplayObject* made =
      clip.stage->stage().CreateObject(*clip.object, 0, *depth, engine.ToUtf8(args[0]), character.get());
  if (!made) return Value();
  // The display object takes over the character only after creation succeeded; on failure the
  // unique_ptr deletes it when the function returns.
  made->own_character = std::move(character);
  made->character = made->own_character.get();
  // The position keeps its sign; only the size is made positive.
  made->matrix.tx = pixels(args[2]);
  made->matrix.ty = pixels(args[3]);
  return Value(clip.stage->ScriptObject(*made));
}

Value RemoveMovieClip(Engine& engine, Object* self, const Args&) {
  if (Clip clip = ClipOf(engine, self)) clip.stage->RemoveSprite(self);
  return Value();
}

// The transform from `object`'s space into the space of `target` (a clip argument; the
// object's own space when it is missing or no clip).
player::Matrix IntoSpaceOf(Clip& clip, const Value& target) {
  // An undefined target gives the identity, that is, the object's own space. A defined value that
  // resolves to no clip gives the full concatenated matrix. A clip gives the inverse of that
  // clip's concatenated matrix times this one's.
  const player::Matrix own = player::ConcatenatedMatrix(*clip.object);
  player::DisplayObject* other = nullptr;
  if (Object* o = target.AsObjectOrNull()) other = clip.stage->Resolve(o);
  if (!other) return target.IsUndefined() ? player::Matrix{} : own;
  return player::Inverse(player::ConcatenatedMatrix(*other)) * own;
}

Value BoundsObject(Engine& engine, StageEngine& stage, const player::BoundsBox& box) {
  Object* result = engine.NewObject();
  const double empty = stage.EmptyBoundsPixels();
  const auto put = [&](const char* name, double twips) {
    // Twips become pixels by /20, for example 200 twips gives 10. An empty box sets all four
    // members to the stage's empty-bounds value.
    engine.SetMember(result, engine.Intern(name), Value(box.empty ? empty : twips / 20.0));
  };
  put("xMin", box.xmin);
  put("xMax", box.xmax);
  put("yMin", box.ymin);
  put("yMax", box.ymax);
  return Value(result);
}

Value GetBounds(Engine& engine, Object* self, const Args& args) {
  Clip clip = ClipOf(engine, self);
  if (!clip) return Value();
  // getRect is registered to this same function.
  return BoundsObject(engine, *clip.stage, player::ContentBounds(*clip.object, IntoSpaceOf(clip, args[0])));
}

// Reads x and y of a point object, converts them, and writes them back.
Value ConvertPoint(Engine& engine, Object* self, const Args& args, bool to_global) {
  Clip clip = ClipOf(engine, self);
  Object* point = args[0].AsObjectOrNull();
  if (!clip || !point) return Value();
  String* x_name = engine.Intern("x");
  String* y_name = engine.Intern("y");
  // The point's pixels become twips, are mapped, and are divided back. The point object is changed
  // in place, and the method returns undefined. Example: for a clip whose only transform is tx
  // 2000 twips, localToGlobal turns x 5 into 2100 twips, which is 105.
  double x = engine.ToNumber(engine.GetMember(point, x_name)) * 20.0;
  double y = engine.ToNumber(engine.GetMember(point, y_name)) * 20.0;
  const player::Matrix m = player::ConcatenatedMatrix(*clip.object);
  player::MapPoint(to_global ? m : player::Inverse(m), x, y);
  engine.SetMember(point, x_name, Value(x / 20.0));
  engine.SetMember(point, y_name, Value(y / 20.0));
  return Value();
}

Value LocalToGlobal(Engine& engine, Object* self, const Args& args) {
  return ConvertPoint(engine, self, args, true);
}

Value GlobalToLocal(Engine& engine, Object* self, const Args& args) {
  return ConvertPoint(engine, self, args, false);
}

Value HitTest(Engine& engine, Object* self, const Args& args) {
  Clip clip = ClipOf(engine, self);
  if (!clip) return Value();
  const player::BoundsBox mine =
      player::ContentBounds(*clip.object, player::ConcatenatedMatrix(*clip.object));
  // The point form compares against bounding boxes only, in global twips; a third argument is not
  // read.
  if (args.size() >= 2) {
    const double x = engine.ToNumber(args[0]) * 20.0;
    const double y = engine.ToNumber(args[1]) * 20.0;
    return Value(!mine.empty && x >= mine.xmin && x <= mine.xmax && y >= mine.ymin && y <= mine.ymax);
  }
  Object* other_object = args[0].AsObjectOrNull();
  player::DisplayObject* other = other_object ? clip.stage->Resolve(other_object) : nullptr;
  if (!other) return Value(false);
  const player::BoundsBox theirs = player::ContentBounds(*other, player::ConcatenatedMatrix(*other));
  // Boxes that only touch at an edge count as hitting, because the comparisons are inclusive.
  // Example: [0, 100] and [100, 200] overlap. A target that is not a clip gives false.
  return Value(!mine.empty && !theirs.empty && mine.xmin <= theirs.xmax && theirs.xmin <= mine.xmax &&
               mine.ymin <= theirs.ymax && theirs.ymin <= mine.ymax);
}

Value GetSwfVersion(Engine& engine, Object* self, const Args&) {
  Clip clip = ClipOf(engine, self);
  // Returns -1 rather than undefined when the object is not a clip.
  return clip ? Value(clip.stage->stage().MovieOf(*clip.object).header().version) : Value(-1);
}

Value GetBytesTotal(Engine& engine, Object* self, const Args&) {
  Clip clip = ClipOf(engine, self);
  // This is also registered as getBytesLoaded, so both report the movie's full file length.
  return clip ? Value(static_cast<double>(clip.stage->stage().MovieOf(*clip.object).header().file_length))
              : Value();
}

Value LoadMovieMethod(Engine& engine, Object* self, const Args& args) {
  Clip clip = ClipOf(engine, self);
  if (!clip || args.empty() || args[0].IsNullish()) return Value();
  std::string url = engine.ToUtf8(args[0]);
  // An empty URL unloads instead of loading; null or undefined does nothing at all. Level -1 with
  // self names the clip itself as the target, and the null listener means no loader object is
  // notified.
  if (url.empty())
    clip.stage->UnloadMovie(self, -1);
  else
    clip.stage->LoadMovie(self, -1, std::move(url), nullptr);
  return Value();
}

Value UnloadMovieMethod(Engine& engine, Object* self, const Args&) {
  if (Clip clip = ClipOf(engine, self)) clip.stage->UnloadMovie(self, -1);
  return Value();
}

Value LoadVariablesMethod(Engine& engine, Object* self, const Args& args) {
  Clip clip = ClipOf(engine, self);
  if (!clip || args.empty() || args[0].IsNullish()) return Value();
  clip.stage->LoadVariables(self, -1, engine.ToUtf8(args[0]));
  return Value();
}

Value StartDragMethod(Engine& engine, Object* self, const Args& args) {
  Clip clip = ClipOf(engine, self);
  if (!clip) return Value();
  std::optional<DisplayHost::DragBounds> bounds;
  // Bounds are used only when all four (left, top, right, bottom) are given; with fewer the drag
  // is unbounded. args[0] is converted with ToBoolean and passed to StartDrag.
  if (args.size() >= 5)
    bounds = DisplayHost::DragBounds{engine.ToNumber(args[1]), engine.ToNumber(args[2]),
                                     engine.ToNumber(args[3]), engine.ToNumber(args[4])};
  clip.stage->StartDrag(self, engine.ToBoolean(args[0]), bounds);
  return Value();
}

Value StopDragMethod(Engine& engine, Object*, const Args&) {
  // self is not read; this stops the current drag, whichever clip it belongs to.
  if (StageEngine* stage = StageOf(engine)) stage->StopDrag();
  return Value();
}

// setMask and getURL are registered to this, so they accept any arguments and do nothing.
Value Nothing(Engine&, Object*, const Args&) {
  return Value();
}

Value MovieClipConstruct(Engine&, Object*, const Args&) {
  return Value();
}

Value RegisterClass(Engine& engine, Object*, const Args& args) {
  StageEngine* stage = StageOf(engine);
  if (!stage || args.size() < 2) return Value(false);
  Object* constructor = args[1].AsObjectOrNull();
  // A null or undefined constructor is passed on to RegisterClass as is; any other value that is
  // not a function is refused with false.
  const bool unbinds = args[1].IsNull() || args[1].IsUndefined();
  if (!unbinds && !(constructor && constructor->AsFunction())) return Value(false);
  stage->RegisterClass(engine.ToUtf8(args[0]), constructor);
  return Value(true);
}

}  // namespace

StageEngine* StageOf(Engine& engine) {
  // Null when the engine's display host is not a StageEngine; ClipOf then fails, so every clip
  // method above does nothing.
  return dynamic_cast<StageEngine*>(&engine.display());
}

void InstallMovieClipClass(StageEngine& stage) {
  Engine& engine = stage.engine();
  Object* proto = engine.NewObject();
  DefineMethods(engine, proto,
                {{"play", PlayMethod},
                 {"stop", StopMethod},
                 {"gotoAndPlay", GotoAndPlay},
                 {"gotoAndStop", GotoAndStop},
                 {"nextFrame", NextFrameMethod},
                 {"prevFrame", PrevFrameMethod},
                 {"getDepth", GetDepth},
                 {"getNextHighestDepth", GetNextHighestDepth},
                 {"getInstanceAtDepth", GetInstanceAtDepth},
                 {"swapDepths", SwapDepths},
                 {"attachMovie", AttachMovie},
                 {"attachBitmap", AttachBitmap},
                 {"createEmptyMovieClip", CreateEmptyMovieClip},
                 {"duplicateMovieClip", DuplicateMovieClip},
                 {"removeMovieClip", RemoveMovieClip},
                 {"createTextField", CreateTextField},
                 {"getBounds", GetBounds},
                 {"getRect", GetBounds},
                 {"localToGlobal", LocalToGlobal},
                 {"globalToLocal", GlobalToLocal},
                 {"hitTest", HitTest},
                 {"getSWFVersion", GetSwfVersion},
                 {"getBytesLoaded", GetBytesTotal},
                 {"getBytesTotal", GetBytesTotal},
                 {"startDrag", StartDragMethod},
                 {"stopDrag", StopDragMethod},
                 {"setMask", Nothing},
                 {"getURL", Nothing},
                 {"loadMovie", LoadMovieMethod},
                 {"loadVariables", LoadVariablesMethod},
                 {"unloadMovie", UnloadMovieMethod}});
  InstallDrawingMethods(engine, proto);
  // The constructor does nothing; SetPrototype gives the stage this prototype for the clips it
  // makes.
  DefineClass(engine, engine.global(), "MovieClip", MovieClipConstruct, MovieClipConstruct, proto);
  stage.SetPrototype(ClipKind::kMovieClip, proto);
  Object* object_class = engine.GetMember(engine.global(), engine.Intern("Object")).AsObjectOrNull();
  // registerClass is added only if Object already exists on _global, so the core classes must be
  // installed before this.
  if (object_class) DefineMethods(engine, object_class, {{"registerClass", RegisterClass}});
}

void InstallDisplayClasses(StageEngine& stage) {
  // Each of these installs is given the same StageEngine.
  InstallMovieClipClass(stage);
  InstallButtonClass(stage);
  InstallTextFieldClass(stage);
  InstallTextFormatClass(stage);
  InstallColorClass(stage);
  InstallInputObjects(stage);
  InstallStageObject(stage);
  InstallMovieClipLoaderClass(stage);
  InstallSecurityObject(stage);
}

}  // namespace gleam::avm1

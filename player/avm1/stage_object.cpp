// Stage: the movie's size, scale mode and alignment as scripts see them. The player shows
// the movie scaled to fit its view, so the size is always the movie's own.
#include <cctype>

#include "player/avm1/display_classes.h"
#include "player/avm1/native_class.h"
#include "player/avm1/stage_engine.h"

namespace gleam::avm1 {
namespace {

constexpr const char* kScaleModeKey = "__scaleMode";
constexpr const char* kAlignKey = "__align";

// The movie _level0 shows: the stage's own, or one loaded over it.
const player::Movie& ShownMovie(StageEngine& stage) {
  return stage.stage().MovieOf(stage.stage().root_object());
}

Value Width(Engine& engine, Object*, const Args&) {
  StageEngine* stage = StageOf(engine);
  return stage ? Value(ShownMovie(*stage).width_pixels()) : Value();
}

Value Height(Engine& engine, Object*, const Args&) {
  StageEngine* stage = StageOf(engine);
  return stage ? Value(ShownMovie(*stage).height_pixels()) : Value();
}

Value GetScaleMode(Engine& engine, Object* self, const Args&) {
  return self ? engine.GetMember(self, engine.Intern(kScaleModeKey)) : Value();
}

// One of Flash's scale modes (any case); other values leave it as it was.
Value SetScaleMode(Engine& engine, Object* self, const Args& args) {
  if (!self) return Value();
  std::string mode = engine.ToUtf8(args[0]);
  for (char& c : mode) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* name : {"showAll", "exactFit", "noBorder", "noScale"}) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (mode == lower) engine.Define(self, kScaleModeKey, Value(engine.Intern(name)), kHidden);
  }
  return Value();
}

Value GetAlign(Engine& engine, Object* self, const Args&) {
  return self ? engine.GetMember(self, engine.Intern(kAlignKey)) : Value();
}

// The letters T, B, L and R in any order and case, kept as Flash writes them ("LTRB" order).
Value SetAlign(Engine& engine, Object* self, const Args& args) {
  if (!self) return Value();
  const std::string given = engine.ToUtf8(args[0]);
  bool l = false, t = false, r = false, b = false;
  for (char c : given) {
    switch (std::toupper(static_cast<unsigned char>(c))) {
      case 'L': l = true; break;
      case 'T': t = true; break;
      case 'R': r = true; break;
      case 'B': b = true; break;
      default: break;
    }
  }
  std::string align;
  if (l && !r) align += 'L';
  if (t && !b) align += 'T';
  if (r && !l) align += 'R';
  if (b && !t) align += 'B';
  engine.Define(self, kAlignKey, Value(engine.NewStringUtf8(align)), kHidden);
  return Value();
}

}  // namespace

void MakeBroadcaster(Engine& engine, Object* object);

void InstallStageObject(StageEngine& stage) {
  Engine& engine = stage.engine();
  Object* object = engine.NewObject();
  engine.Define(object, kScaleModeKey, Value(engine.Intern("showAll")), kHidden);
  engine.Define(object, kAlignKey, Value(engine.Intern("")), kHidden);
  DefineAccessor(engine, object, "width", Width, nullptr);
  DefineAccessor(engine, object, "height", Height, nullptr);
  DefineAccessor(engine, object, "scaleMode", GetScaleMode, SetScaleMode);
  DefineAccessor(engine, object, "align", GetAlign, SetAlign);
  engine.Define(object, "showMenu", Value(true), 0);
  MakeBroadcaster(engine, object);
  engine.Define(engine.global(), "Stage", Value(object));
}

}  // namespace gleam::avm1

// Key, Mouse and Selection: the input objects. The stage gives movies no keyboard, pointer or
// focus of their own (conversions and the command line run without input), so keys read up
// and the pointer rests; only scripts move the focus (Selection, in its own file). Listeners
// register as with any broadcaster.
#include "player/avm1/display_classes.h"
#include "player/avm1/native_class.h"
#include "player/avm1/stage_engine.h"

namespace gleam::avm1 {
namespace {

Value False(Engine&, Object*, const Args&) {
  return Value(false);
}

Value Zero(Engine&, Object*, const Args&) {
  return Value(0);
}

Value ShowMouse(Engine&, Object*, const Args&) {
  return Value(1);  // the pointer was shown
}

Value HideMouse(Engine&, Object*, const Args&) {
  return Value(1);
}

}  // namespace

// Makes `object` a broadcaster (addListener, removeListener, broadcastMessage, _listeners).
void MakeBroadcaster(Engine& engine, Object* object) {
  Object* broadcaster = engine.GetMember(engine.global(), engine.Intern("AsBroadcaster")).AsObjectOrNull();
  if (!broadcaster) return;
  const Value target(object);
  engine.CallMethod(broadcaster, engine.Intern("initialize"), Args(&target, 1));
}

void InstallInputObjects(StageEngine& stage) {
  Engine& engine = stage.engine();
  Object* key = engine.NewObject();
  static constexpr std::pair<const char*, int> kKeyCodes[] = {
      {"ALT", 18},    {"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"CONTROL", 17}, {"DELETEKEY", 46},
      {"DOWN", 40},   {"END", 35},      {"ENTER", 13},    {"ESCAPE", 27},  {"HOME", 36},
      {"INSERT", 45}, {"LEFT", 37},     {"PGDN", 34},     {"PGUP", 33},    {"RIGHT", 39},
      {"SHIFT", 16},  {"SPACE", 32},    {"TAB", 9},       {"UP", 38}};
  for (const auto& [name, code] : kKeyCodes) engine.Define(key, name, Value(code), kBuiltIn);
  DefineMethods(engine, key,
                {{"isDown", False},
                 {"isToggled", False},
                 {"getCode", Zero},
                 {"getAscii", Zero},
                 {"isAccessible", False}});
  MakeBroadcaster(engine, key);
  engine.Define(engine.global(), "Key", Value(key));

  Object* mouse = engine.NewObject();
  DefineMethods(engine, mouse, {{"show", ShowMouse}, {"hide", HideMouse}});
  MakeBroadcaster(engine, mouse);
  engine.Define(engine.global(), "Mouse", Value(mouse));

  InstallSelection(stage);
}

}  // namespace gleam::avm1

// Button.prototype: the script objects of buttons.
#include "player/avm1/display_classes.h"
#include "player/avm1/native_class.h"
#include "player/avm1/stage_engine.h"

namespace gleam::avm1 {
namespace {

Value ButtonGetDepth(Engine& engine, Object* self, const Args&) {
  StageEngine* stage = StageOf(engine);
  // A dead reference whose display object has left the stage, or a missing stage, gives undefined
  // instead of a depth.
  player::DisplayObject* object = stage && self ? stage->Resolve(self) : nullptr;
  return object ? Value(object->script_depth()) : Value();
}

// Serves as both the call and the construct handler, and does nothing in either.
Value ButtonConstruct(Engine&, Object*, const Args&) {
  return Value();
}

}  // namespace

void InstallButtonClass(StageEngine& stage) {
  Engine& engine = stage.engine();
  Object* proto = engine.NewObject();
  DefineMethods(engine, proto, {{"getDepth", ButtonGetDepth}});
  engine.Define(proto, "useHandCursor", Value(true), 0);
  engine.Define(proto, "enabled", Value(true), 0);
  DefineClass(engine, engine.global(), "Button", ButtonConstruct, ButtonConstruct, proto);
  // Makes proto the prototype the stage gives to the script objects of buttons.
  stage.SetPrototype(ClipKind::kButton, proto);
}

}  // namespace gleam::avm1

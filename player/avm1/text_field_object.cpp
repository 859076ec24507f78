// TextField.prototype: the script objects of dynamic and input text fields.
#include "player/avm1/display_classes.h"
#include "player/avm1/native_class.h"
#include "player/avm1/stage_engine.h"

namespace gleam::avm1 {
namespace {

Value TextFieldConstruct(Engine&, Object*, const Args&) {
  return Value();
}

}  // namespace

void InstallTextFieldClass(StageEngine& stage) {
  Engine& engine = stage.engine();
  Object* proto = engine.NewObject();
  DefineClass(engine, engine.global(), "TextField", TextFieldConstruct, TextFieldConstruct, proto);
  stage.SetPrototype(ClipKind::kTextField, proto);
}

}  // namespace gleam::avm1

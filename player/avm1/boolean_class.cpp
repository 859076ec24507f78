// Boolean: the wrapper class of true and false.
#include "player/avm1/core_library.h"
#include "player/avm1/native_class.h"

namespace gleam::avm1 {
namespace {

// Called as a plain function it converts the first argument with ToBoolean; with no argument it
// gives undefined, not false.
Value BooleanCall(Engine& engine, Object*, const Args& args) {
  if (args.empty()) return Value();
  return Value(engine.ToBoolean(args[0]));
}

Value BooleanConstruct(Engine& engine, Object* self, const Args& args) {
  // As a constructor it stores the value in self's primitive slot, and no argument stores false.
  if (self != nullptr) self->set_primitive(Value(!args.empty() && engine.ToBoolean(args[0])));
  return Value();
}

Value BooleanValueOf(Engine&, Object* self, const Args&) {
  // Only an object whose primitive is a boolean answers; any other this, such as an object the
  // method was copied to, gives undefined.
  if (self == nullptr || !self->primitive().IsBoolean()) return Value();
  return self->primitive();
}

Value BooleanToString(Engine& engine, Object* self, const Args&) {
  if (self == nullptr || !self->primitive().IsBoolean()) return Value();
  return Value(engine.ToString(self->primitive()));
}

}  // namespace

void InstallBooleanClass(Engine& engine) {
  Object* proto = engine.NewObject();
  DefineMethods(engine, proto, {{"valueOf", BooleanValueOf, 107, 0}, {"toString", BooleanToString, 107, 1}});
  Function* ctor = DefineClass(engine, engine.global(), "Boolean", BooleanCall, BooleanConstruct, proto);
  engine.RegisterNative(107, 2, ctor);
}

}  // namespace gleam::avm1

// Error: message, name and toString.
#include "player/avm1/core_library.h"
#include "player/avm1/native_class.h"

namespace gleam::avm1 {
namespace {

// Only a defined first argument becomes an own message. Otherwise the instance reads the
// prototype's message, "Error". A null self does nothing.
Value ErrorConstruct(Engine& engine, Object* self, const Args& args) {
  if (self != nullptr && !args.empty() && !args[0].IsUndefined())
    engine.SetMember(self, engine.atoms.message, args[0]);
  return Value();
}

// Calling Error without new looks up the global Error at call time and constructs through it, so
// the same arguments reach ErrorConstruct with a fresh self.
Value ErrorCall(Engine& engine, Object*, const Args& args) {
  const Value ctor = engine.GetMember(engine.global(), engine.Intern("Error"));
  return engine.Construct(ctor, args);
}

// Only the message is shown, converted to a string; name plays no part.
Value ErrorToString(Engine& engine, Object* self, const Args&) {
  if (self == nullptr) return Value();
  return Value(engine.ToString(engine.GetMember(self, engine.atoms.message)));
}

}  // namespace

void InstallErrorClass(Engine& engine) {
  Object* proto = engine.NewObject();
  DefineMethods(engine, proto, {{"toString", ErrorToString}});
  engine.Define(proto, "message", Value(engine.Intern("Error")), kDontEnum);
  engine.Define(proto, "name", Value(engine.Intern("Error")), kDontEnum);
  DefineClass(engine, engine.global(), "Error", ErrorCall, ErrorConstruct, proto);
}

}  // namespace gleam::avm1

// Function: call and apply.
#include "player/avm1/core_library.h"
#include "player/avm1/native_class.h"

namespace gleam::avm1 {
namespace {

// Function(x) gives x back as it is; Function() a bare object with no prototype.
Value FunctionCall(Engine& engine, Object*, const Args& args) {
  // With an argument the value comes back unconverted, even a primitive; extra arguments are
  // ignored.
  if (!args.empty()) return args[0];
  Object* bare = engine.NewObject();
  // Drops the prototype link NewObject gave the object, so it inherits no members.
  bare->remove_proto();
  return Value(bare);
}

// Ignores its arguments and returns undefined, a non-object, so it supplies no replacement for the
// new object the engine passes as self.
Value FunctionConstruct(Engine&, Object*, const Args&) {
  return Value();
}

Value FunctionPrototypeCall(Engine& engine, Object* self, const Args& args) {
  // Only a function receiver can be called this way; any other receiver, or none, gives undefined
  // without calling anything.
  if (self == nullptr || self->AsFunction() == nullptr) return Value();
  // A missing, null or undefined first argument leaves `this` undefined; any other value goes
  // through ToObject, and a null result from it also leaves `this` undefined.
  const Value this_value = args.empty() || args[0].IsNullish() ? Value() : args[0];
  Object* this_object = engine.ToObject(this_value);
  // The rest is a view into the caller's argument array, not a copy: f.call(o, 1, 2) calls f with
  // (1, 2).
  const Args rest = args.size() > 1 ? Args(args.begin() + 1, args.size() - 1) : Args();
  return engine.Call(Value(self), this_object ? Value(this_object) : Value(), rest);
}

Value FunctionPrototypeApply(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr || self->AsFunction() == nullptr) return Value();
  // Unlike call, the first argument goes to ToObject without null and undefined being mapped
  // first, so whatever ToObject gives for them decides `this`.
  Object* this_object = engine.ToObject(args[0]);
  std::vector<Value> list;
  // A non-object second argument passes no arguments at all.
  if (Object* array = args[1].AsObjectOrNull()) {
    const double length = engine.ToNumber(engine.GetMember(array, engine.atoms.length));
    // The length is capped at 65535 and truncated; NaN, zero or negative give none. Length 2.7
    // copies elements 0 and 1.
    const std::size_t n = length > 0 ? static_cast<std::size_t>(std::min(length, 65535.0)) : 0;
    // Elements are read by their decimal index names, so any object with a length member works,
    // not only arrays.
    for (std::size_t i = 0; i < n; ++i)
      list.push_back(engine.GetMember(array, engine.ToString(Value(static_cast<double>(i)))));
  }
  return engine.Call(Value(self), this_object ? Value(this_object) : Value(), Args(list));
}

}  // namespace

void InstallFunctionClass(Engine& engine) {
  Object* proto = engine.function_prototype();
  DefineMethods(engine, proto,
                {{"call", FunctionPrototypeCall, 101, 10}, {"apply", FunctionPrototypeApply, 101, 11}},
                kDontEnum | kDontDelete | kVersion6);
  // The constructor goes on _global with proto as its prototype; the returned pointer is not
  // needed here.
  Function* ctor = DefineClass(engine, engine.global(), "Function", FunctionCall, FunctionConstruct, proto);
  (void)ctor;
}

}  // namespace gleam::avm1

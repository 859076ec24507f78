/*
 * Helpers that build native classes on engine objects. DefineClass links a constructor and its
 * prototype in both directions and publishes the constructor. DefineMethods wraps each native
 * function in a Function, registering it under its ASnative numbers when it has them.
 * DefineAccessor installs a getter/setter property, and PackageObject walks a dotted path, making
 * objects as needed.
 */
#include "player/avm1/native_class.h"

namespace gleam::avm1 {

Function* DefineClass(Engine& engine, Object* where, std::string_view name, NativeFunction call,
                      NativeFunction construct, Object* prototype, std::uint16_t flags) {
  Function* ctor = engine.NewNative(call, construct);
  engine.Define(ctor, engine.atoms.prototype, Value(prototype), kHidden);
  engine.Define(prototype, engine.atoms.constructor, Value(ctor), kDontEnum);
  // With a null `where` the class is built and linked but published nowhere; the caller keeps the
  // returned constructor.
  if (where != nullptr) engine.Define(where, name, Value(ctor), flags);
  return ctor;
}

void DefineMethods(Engine& engine, Object* target, std::initializer_list<NativeMethod> methods,
                   std::uint16_t flags) {
  for (const NativeMethod& m : methods) {
    Function* f = engine.NewNative(m.function);
    engine.Define(target, m.name, Value(f), flags);
    // Registration happens only when asnative_a is 0 or more; asnative_b is passed as it is.
    if (m.asnative_a >= 0) engine.RegisterNative(m.asnative_a, m.asnative_b, f);
  }
}

void DefineAccessor(Engine& engine, Object* target, std::string_view name, NativeFunction getter,
                    NativeFunction setter, std::uint16_t flags) {
  String* atom = engine.Intern(name);
  // The slot starts as undefined and is marked as an accessor. A null getter or setter stays null,
  // which gives a write-only or read-only property.
  Property& p = target->Put(engine.Key(atom), atom, Value(), flags);
  p.is_accessor = true;
  p.getter = getter ? engine.NewNative(getter) : nullptr;
  p.setter = setter ? engine.NewNative(setter) : nullptr;
}

Object* PackageObject(Engine& engine, std::string_view dotted) {
  Object* package = engine.global();
  // Example: "flash.geom" takes "flash" from _global, then "geom" from that object. Existing
  // objects are reused; a missing member or a non-object value is replaced by a new object. An
  // empty path returns _global itself.
  while (!dotted.empty()) {
    const std::size_t dot = dotted.find('.');
    const std::string_view name = dotted.substr(0, dot);
    dotted = dot == std::string_view::npos ? std::string_view() : dotted.substr(dot + 1);
    String* atom = engine.Intern(name);
    Object* next = nullptr;
    if (Property* p = package->FindOwn(engine.Key(atom))) next = p->value.AsObjectOrNull();
    if (next == nullptr) {
      next = engine.NewObject();
      engine.Define(package, atom, Value(next), kDontEnum | kVersion8);
    }
    package = next;
  }
  return package;
}

}  // namespace gleam::avm1

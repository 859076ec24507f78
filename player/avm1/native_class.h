#pragma once

#include <initializer_list>
#include <string_view>

#include "player/avm1/engine.h"

namespace gleam::avm1 {

// How a built-in class is defined (see boolean_class.cpp for a complete one):
//   1. Write the constructor as two NativeFunctions: `call` for `Boolean(x)` and `construct`
//      for `new Boolean(x)`; `construct` receives the new object (already linked to the
//      prototype) as `self` and stores its state there (set_primitive, properties).
//   2. Write the methods as NativeFunctions that read `self` (check its kind; a method
//      called on the wrong object returns undefined).
//   3. In an Install function, create the prototype with engine.NewObject(), hang the
//      methods on it with DefineMethods, and publish the class with DefineClass. Add the
//      Install function to InstallCoreClasses (core_library.cpp).
struct NativeMethod {
  std::string_view name;
  NativeFunction function;
  int asnative_a = -1;  // ASnative(a, b) numbers, when Flash gives it one
  int asnative_b = -1;
};

// Creates the constructor function, links `prototype` to it (prototype.constructor and
// ctor.prototype, both hidden) and stores it as `name` on `where` (usually _global).
Function* DefineClass(Engine& engine, Object* where, std::string_view name, NativeFunction call,
                      NativeFunction construct, Object* prototype, std::uint16_t flags = kDontEnum);
// The package object `dotted` names ("flash.geom") under _global, made where it is missing.
// Packages are there for SWF 8 and later.
Object* PackageObject(Engine& engine, std::string_view dotted);
// Native functions as properties of `target` (DontEnum unless told otherwise).
void DefineMethods(Engine& engine, Object* target, std::initializer_list<NativeMethod> methods,
                   std::uint16_t flags = kDontEnum);
// A getter/setter pair as addProperty makes it.
void DefineAccessor(Engine& engine, Object* target, std::string_view name, NativeFunction getter,
                    NativeFunction setter, std::uint16_t flags = kDontEnum);

}  // namespace gleam::avm1

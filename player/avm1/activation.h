#pragma once

#include <vector>

#include "player/avm1/function.h"

namespace gleam::avm1 {

// The locals of a running script function. `arguments` and `super` exist from the start
// of the call as far as the script can tell, but are made only when the body first reaches
// for them: most calls never do, and making them for every call dominates a call's cost.
class Activation final : public Object {
 public:
  struct Lazy {
    Function* callee = nullptr;
    Function* caller = nullptr;  // null at the top: arguments.caller is then null
    Object* this_object = nullptr;
    Object* super_holder = nullptr;
    bool arguments = false;   // `arguments` is still to be made
    bool super = false;       // `super` is still to be made
    bool this_local = false;  // `this` is a local (not preloaded into a register or suppressed)
  };

  Activation(const Lazy& lazy, const Args& args);

  bool GetVirtual(Engine& engine, String* key, Value* out) override;
  bool SetVirtual(Engine& engine, String* key, const Value& value) override;
  bool DeleteVirtual(Engine& engine, String* key, bool* deleted) override;
  void Trace(Tracer& tracer) override;

  // The values `arguments` and `super` have when made (also for preloading registers).
  static Object* MakeArguments(Engine& engine, const Args& args, Function* callee, Function* caller);
  static Value MakeSuper(Engine& engine, Object* this_object, Object* super_holder);

 private:
  Lazy lazy_;
  std::vector<Value> args_;  // kept only while `arguments` is still to be made
};

}  // namespace gleam::avm1

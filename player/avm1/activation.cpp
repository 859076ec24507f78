/*
 * Implements the local-variable object of a script function call so that `this`, `arguments` and
 * `super` look like locals without being built in advance. The Lazy flags record which of them are
 * still pending. GetVirtual builds one on its first read and stores it with Put, then clears its
 * flag, so later reads find an ordinary entry. SetVirtual and DeleteVirtual clear the flag so the
 * script's own assignment or deletion takes the place of the pending value. Trace marks the
 * pending pointers and the saved arguments so the collector keeps them while they may still be
 * needed.
 */
#include "player/avm1/activation.h"

#include "player/avm1/engine.h"
#include "player/avm1/super_object.h"

namespace gleam::avm1 {

Activation::Activation(const Lazy& lazy, const Args& args) : Object(nullptr), lazy_(lazy) {
  remove_proto();
  // The call's arguments are copied only while `arguments` may still be built; otherwise nothing
  // from `args` is kept.
  if (lazy_.arguments) args_.assign(args.begin(), args.end());
}

Object* Activation::MakeArguments(Engine& engine, const Args& args, Function* callee, Function* caller) {
  Object* arguments = engine.NewArray(std::vector<Value>(args.begin(), args.end()));
  engine.Define(arguments, engine.atoms.callee, Value(callee), kDontEnum);
  // callee and caller are non-enumerable; a null caller becomes a null value.
  engine.Define(arguments, engine.atoms.caller, caller ? Value(caller) : Value::Null(), kDontEnum);
  return arguments;
}

Value Activation::MakeSuper(Engine& engine, Object* this_object, Object* super_holder) {
  if (this_object == nullptr) return Value();
  // Without an explicit holder, super starts at the prototype of `this`.
  Object* holder = super_holder ? super_holder : this_object->proto();
  return Value(engine.heap().Make<SuperObject>(this_object, holder));
}

bool Activation::GetVirtual(Engine& engine, String* key, Value* out) {
  if (lazy_.this_local && key == engine.atoms.this_) {
    *out = Value(lazy_.this_object);
    return true;
  }
  if (lazy_.arguments && key == engine.Key(engine.atoms.arguments)) {
    // The flag is cleared and the result is stored with Put, so the array is built once; the saved
    // values are released after that.
    lazy_.arguments = false;
    Object* arguments = MakeArguments(engine, Args(args_), lazy_.callee, lazy_.caller);
    args_.clear();
    args_.shrink_to_fit();
    Put(key, engine.atoms.arguments, Value(arguments), kDontEnum);
    *out = Value(arguments);
    return true;
  }
  if (lazy_.super && key == engine.Key(engine.atoms.super_)) {
    lazy_.super = false;
    *out = MakeSuper(engine, lazy_.this_object, lazy_.super_holder);
    Put(key, engine.atoms.super_, *out, kDontEnum);
    return true;
  }
  return false;
}

bool Activation::SetVirtual(Engine& engine, String* key, const Value& value) {
  // An assignment replaces the value that was still to be made; the map takes it.
  (void)value;
  // Each branch clears its flag and puts an undefined entry with kDontEnum, so the name stays a
  // non-enumerable local once the pending value is gone.
  if (lazy_.this_local && key == engine.atoms.this_) {
    lazy_.this_local = false;
    Put(key, engine.atoms.this_, Value(), kDontEnum);
  } else if (lazy_.arguments && key == engine.Key(engine.atoms.arguments)) {
    lazy_.arguments = false;
    args_.clear();
    Put(key, engine.atoms.arguments, Value(), kDontEnum);
  } else if (lazy_.super && key == engine.Key(engine.atoms.super_)) {
    lazy_.super = false;
    Put(key, engine.atoms.super_, Value(), kDontEnum);
  }
  return false;
}

bool Activation::DeleteVirtual(Engine& engine, String* key, bool* deleted) {
  // `this` cannot be deleted: the call counts as handled and reports that nothing was deleted.
  if (lazy_.this_local && key == engine.atoms.this_) {
    *deleted = false;
    return true;
  }
  if (lazy_.arguments && key == engine.Key(engine.atoms.arguments)) {
    // Nothing was stored yet, so the pending array and its saved values are simply dropped and the
    // deletion is reported as done.
    lazy_.arguments = false;
    args_.clear();
    *deleted = true;
    return true;
  }
  if (lazy_.super && key == engine.Key(engine.atoms.super_)) {
    lazy_.super = false;
    *deleted = true;
    return true;
  }
  return false;
}

void Activation::Trace(Tracer& tracer) {
  Object::Trace(tracer);
  tracer.Mark(lazy_.callee);
  tracer.Mark(lazy_.caller);
  tracer.Mark(lazy_.this_object);
  tracer.Mark(lazy_.super_holder);
  // Marks the saved argument values only while they are still kept.
  for (const Value& v : args_) v.Trace(tracer);
}

}  // namespace gleam::avm1

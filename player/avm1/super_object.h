#pragma once

#include "player/avm1/object.h"

namespace gleam::avm1 {

// `super` inside a method or constructor: members are looked up from the prototype above
// the one the running function was found on, and called with the same `this`; calling
// `super(...)` runs that prototype's __constructor__.
class SuperObject final : public Object {
 public:
  SuperObject(Object* this_object, Object* holder)
      : Object(holder ? holder->proto() : nullptr), this_object(this_object), holder(holder) {}
  SuperObject* AsSuperObject() override { return this; }
  void Trace(Tracer& tracer) override {
    Object::Trace(tracer);
    tracer.Mark(this_object);
    tracer.Mark(holder);
  }

  Object* this_object;
  Object* holder;  // the prototype the running function belongs to
};

}  // namespace gleam::avm1

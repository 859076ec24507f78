/*
 * Helpers that reach flash.geom objects through script-visible members rather than C++ types. New
 * instances and instance checks look up the constructor on the flash.geom package object at call
 * time, so a class a script has replaced is the one used.
 */
#include "player/avm1/geom_objects.h"

#include <string>

#include "player/avm1/native_class.h"

namespace gleam::avm1 {

Value MemberOf(Engine& engine, const Value& object, std::string_view name) {
  // Null and undefined give undefined instead of reaching GetMember.
  if (object.IsNullish()) return Value();
  return engine.GetMember(object, engine.Intern(name));
}

double NumberMember(Engine& engine, const Value& object, std::string_view name) {
  return engine.ToNumber(MemberOf(engine, object, name));
}

Value NewGeomObject(Engine& engine, std::string_view class_name, Args args) {
  const Value ctor = MemberOf(engine, Value(PackageObject(engine, "flash.geom")), class_name);
  return engine.Construct(ctor, args);
}

Value NewPoint(Engine& engine, const Value& x, const Value& y) {
  const Value args[2] = {x, y};
  return NewGeomObject(engine, "Point", Args(args, 2));
}

Value MembersToString(Engine& engine, Object* self, std::initializer_list<const char*> names) {
  std::string text = "(";
  for (const char* name : names) {
    // The separator goes before every name but the first, since text holds only "(" until then:
    // names {x, y} give "(x=1, y=2)".
    if (text.size() > 1) text += ", ";
    text += std::string(name) + "=" + engine.ToUtf8(MemberOf(engine, Value(self), name));
  }
  return Value(engine.NewStringUtf8(text + ")"));
}

bool IsGeomInstance(Engine& engine, const Value& value, std::string_view class_name) {
  Object* object = value.AsObjectOrNull();
  const Value ctor = MemberOf(engine, Value(PackageObject(engine, "flash.geom")), class_name);
  // A primitive value, or a name the package no longer holds as an object, gives false.
  return object != nullptr && ctor.IsObject() && engine.InstanceOf(object, ctor.object());
}

}  // namespace gleam::avm1

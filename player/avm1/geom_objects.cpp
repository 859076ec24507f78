#include "player/avm1/geom_objects.h"

#include "player/avm1/native_class.h"

namespace gleam::avm1 {

Value MemberOf(Engine& engine, const Value& object, std::string_view name) {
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

bool IsGeomInstance(Engine& engine, const Value& value, std::string_view class_name) {
  Object* object = value.AsObjectOrNull();
  const Value ctor = MemberOf(engine, Value(PackageObject(engine, "flash.geom")), class_name);
  return object != nullptr && ctor.IsObject() && engine.InstanceOf(object, ctor.object());
}

}  // namespace gleam::avm1

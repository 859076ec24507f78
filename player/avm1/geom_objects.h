#pragma once

#include <initializer_list>
#include <string_view>

#include "player/avm1/engine.h"

namespace gleam::avm1 {

// Shared by the flash.geom classes and the classes that take or give their objects.

// A member of any value (undefined for primitives without it).
Value MemberOf(Engine& engine, const Value& object, std::string_view name);
double NumberMember(Engine& engine, const Value& object, std::string_view name);
// A new instance of flash.geom.`class_name` (Point, Rectangle, Matrix, ColorTransform),
// made through the constructor _global holds now, as the player's own code does.
Value NewGeomObject(Engine& engine, std::string_view class_name, Args args);
// A new flash.geom.Point.
Value NewPoint(Engine& engine, const Value& x, const Value& y);
// "(name=value, ...)" of the members named, as the geometry classes' toString writes them.
Value MembersToString(Engine& engine, Object* self, std::initializer_list<const char*> names);
// True when `value` is an instance of flash.geom.`class_name`.
bool IsGeomInstance(Engine& engine, const Value& value, std::string_view class_name);

}  // namespace gleam::avm1

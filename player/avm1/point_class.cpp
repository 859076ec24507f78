// flash.geom.Point: a plain object with x and y, and the vector arithmetic on them. The
// methods read their operands as members, so any object with x and y will do where Flash
// takes one.
#include <cmath>

#include "player/avm1/conversions.h"
#include "player/avm1/core_library.h"
#include "player/avm1/native_class.h"

namespace gleam::avm1 {
namespace {

// Reads a named member of any value through the engine, so operands need not be Point instances.
Value Member(Engine& engine, const Value& object, std::string_view name) {
  return engine.GetMember(object, engine.Intern(name));
}

void SetXY(Engine& engine, Object* point, const Value& x, const Value& y) {
  engine.SetMember(point, engine.Intern("x"), x);
  engine.SetMember(point, engine.Intern("y"), y);
}

// A new Point, made through the constructor _global.flash.geom.Point holds.
Value NewPoint(Engine& engine, const Value& x, const Value& y) {
  // The constructor is looked up on every call, so a script that replaces flash.geom.Point changes
  // what these methods return.
  const Value ctor = Member(engine, Value(PackageObject(engine, "flash.geom")), "Point");
  const Value args[2] = {x, y};
  return engine.Construct(ctor, Args(args, 2));
}

// The Euclidean length of (x, y): a point at (3, 4) gives 5.
double Length(Engine& engine, Object* self) {
  const double x = engine.ToNumber(Member(engine, Value(self), "x"));
  const double y = engine.ToNumber(Member(engine, Value(self), "y"));
  return std::sqrt(x * x + y * y);
}

Value PointConstruct(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  // Only an empty argument list defaults to (0, 0); otherwise the arguments are stored without
  // conversion.
  if (args.empty())
    SetXY(engine, self, Value(0), Value(0));
  else
    SetXY(engine, self, args[0], args[1]);
  return Value();
}

Value PointToString(Engine& engine, Object* self, const Args&) {
  if (self == nullptr) return Value();
  // Each coordinate is printed as the engine converts it to text, for example "(x=1, y=2)".
  return Value(engine.NewStringUtf8("(x=" + engine.ToUtf8(Member(engine, Value(self), "x")) +
                                    ", y=" + engine.ToUtf8(Member(engine, Value(self), "y")) + ")"));
}

Value PointAdd(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  const Value me(self);
  // Add gets the raw member values, unlike subtract, which turns each one into a number first.
  return NewPoint(engine, Add(engine, Member(engine, me, "x"), Member(engine, args[0], "x")),
                  Add(engine, Member(engine, me, "y"), Member(engine, args[0], "y")));
}

Value PointSubtract(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  const Value me(self);
  const auto minus = [&](std::string_view axis) {
    return Value(engine.ToNumber(Member(engine, me, axis)) - engine.ToNumber(Member(engine, args[0], axis)));
  };
  return NewPoint(engine, minus("x"), minus("y"));
}

Value PointEquals(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value(false);
  Object* other = args[0].AsObjectOrNull();
  const Value ctor = Member(engine, Value(PackageObject(engine, "flash.geom")), "Point");
  // The other operand must be an instance of the current Point constructor, so a plain object with
  // equal x and y gives false.
  if (other == nullptr || !ctor.IsObject() || !engine.InstanceOf(other, ctor.object())) return Value(false);
  const Value me(self);
  // Coordinates are compared with LooseEquals, not by identity.
  return Value(LooseEquals(engine, Member(engine, me, "x"), Member(engine, args[0], "x")) &&
               LooseEquals(engine, Member(engine, me, "y"), Member(engine, args[0], "y")));
}

Value PointClone(Engine& engine, Object* self, const Args&) {
  if (self == nullptr) return Value();
  return NewPoint(engine, Member(engine, Value(self), "x"), Member(engine, Value(self), "y"));
}

Value PointNormalize(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  const double length = Length(engine, self);
  // A zero or NaN length leaves the point as it is, so there is no division by zero.
  if (!(length > 0)) return Value();
  // Normalizing (3, 4) to 10 scales by 10 / 5 = 2, giving (6, 8).
  const double scale = engine.ToNumber(args[0]) / length;
  const Value me(self);
  SetXY(engine, self, Value(engine.ToNumber(Member(engine, me, "x")) * scale),
        Value(engine.ToNumber(Member(engine, me, "y")) * scale));
  return Value();
}

Value PointOffset(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  const Value me(self);
  // offset changes this point in place and returns an empty Value, unlike add, which builds a new
  // point.
  SetXY(engine, self, Value(engine.ToNumber(Member(engine, me, "x")) + engine.ToNumber(args[0])),
        Value(engine.ToNumber(Member(engine, me, "y")) + engine.ToNumber(args[1])));
  return Value();
}

Value PointLength(Engine& engine, Object* self, const Args&) {
  if (self == nullptr) return Value();
  return Value(Length(engine, self));
}

// Point.distance(a, b) is a.subtract(b).length: an `a` without subtract gives undefined.
Value PointDistance(Engine& engine, Object*, const Args& args) {
  Object* a = args[0].AsObjectOrNull();
  if (a == nullptr) return Value();
  // Calls subtract as a script method, so an override on a's prototype is used; b is passed on
  // unchanged.
  const Value difference = engine.CallMethod(a, engine.Intern("subtract"), Args(&args[1], 1));
  return Member(engine, difference, "length");
}

// The point at `f` of the way from b to a (f = 1 gives a).
Value PointInterpolate(Engine& engine, Object*, const Args& args) {
  const double f = engine.ToNumber(args[2]);
  const auto along = [&](std::string_view axis) {
    const double a = engine.ToNumber(Member(engine, args[0], axis));
    const double b = engine.ToNumber(Member(engine, args[1], axis));
    // With a = (10, 0), b = (0, 0) and f = 0.25, x = 0 + 0.25 × 10 = 2.5.
    return Value(b + f * (a - b));
  };
  return NewPoint(engine, along("x"), along("y"));
}

Value PointPolar(Engine& engine, Object*, const Args& args) {
  const double length = engine.ToNumber(args[0]);
  const double angle = engine.ToNumber(args[1]);
  // The angle is in radians: polar(2, 0) gives (2, 0).
  return NewPoint(engine, Value(length * std::cos(angle)), Value(length * std::sin(angle)));
}

}  // namespace

void InstallPointClass(Engine& engine) {
  Object* proto = engine.NewObject();
  DefineMethods(engine, proto,
                {{"toString", PointToString},
                 {"add", PointAdd},
                 {"subtract", PointSubtract},
                 {"equals", PointEquals},
                 {"clone", PointClone},
                 {"normalize", PointNormalize},
                 {"offset", PointOffset}});
  // length has no setter and is worked out again from x and y on each read.
  DefineAccessor(engine, proto, "length", PointLength, nullptr);
  Function* ctor =
      DefineClass(engine, PackageObject(engine, "flash.geom"), "Point", nullptr, PointConstruct, proto);
  // distance, interpolate and polar are set on the constructor and never read self.
  DefineMethods(engine, ctor,
                {{"distance", PointDistance}, {"interpolate", PointInterpolate}, {"polar", PointPolar}});
}

}  // namespace gleam::avm1

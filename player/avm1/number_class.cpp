// Number: the wrapper class of numbers, and its constants.
#include <cmath>
#include <limits>

#include "player/avm1/conversions.h"
#include "player/avm1/core_library.h"
#include "player/avm1/native_class.h"

namespace gleam::avm1 {
namespace {

// Called as a function, Number converts its first argument; with no argument it yields 0, not NaN.
Value NumberCall(Engine& engine, Object*, const Args& args) {
  if (args.empty()) return Value(0.0);
  return Value(engine.ToNumber(args[0]));
}

Value NumberConstruct(Engine& engine, Object* self, const Args& args) {
  // Fills the primitive slot that valueOf and toString check; with no arguments the primitive is
  // 0.
  if (self != nullptr) self->set_primitive(Value(args.empty() ? 0.0 : engine.ToNumber(args[0])));
  return Value();
}

Value NumberValueOf(Engine&, Object* self, const Args&) {
  // Anything that is not a Number wrapper has no numeric primitive, so the result is an empty
  // Value.
  if (self == nullptr || !self->primitive().IsNumber()) return Value();
  return self->primitive();
}

Value NumberToString(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr || !self->primitive().IsNumber()) return Value();
  int radix = 10;
  // An undefined radix counts as absent; a radix outside 2..36, such as 1 or 37, falls back to 10.
  if (!args.empty() && !args[0].IsUndefined()) radix = engine.ToInt32(args[0]);
  if (radix < 2 || radix > 36) radix = 10;
  return Value(engine.NewString(NumberToStringRadix(self->primitive().number(), radix)));
}

}  // namespace

void InstallNumberClass(Engine& engine) {
  Object* proto = engine.NewObject();
  DefineMethods(engine, proto, {{"valueOf", NumberValueOf, 106, 0}, {"toString", NumberToString, 106, 1}});
  Function* ctor = DefineClass(engine, engine.global(), "Number", NumberCall, NumberConstruct, proto);
  // The constructor is ASnative(106, 2), next to valueOf at (106, 0) and toString at (106, 1).
  engine.RegisterNative(106, 2, ctor);
  const std::uint16_t constant = kDontEnum | kDontDelete | kReadOnly;
  engine.Define(ctor, "MAX_VALUE", Value(std::numeric_limits<double>::max()), constant);
  // MIN_VALUE is the smallest positive denormal, about 4.9e-324, not the smallest normal double.
  engine.Define(ctor, "MIN_VALUE", Value(std::numeric_limits<double>::denorm_min()), constant);
  engine.Define(ctor, "NaN", Value(std::nan("")), constant);
  engine.Define(ctor, "NEGATIVE_INFINITY", Value(-std::numeric_limits<double>::infinity()), constant);
  engine.Define(ctor, "POSITIVE_INFINITY", Value(std::numeric_limits<double>::infinity()), constant);
}

}  // namespace gleam::avm1

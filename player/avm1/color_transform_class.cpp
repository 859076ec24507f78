// flash.geom.ColorTransform: four multipliers and four offsets as numbers, the rgb view of
// the offsets, and concatenation.
#include "player/avm1/core_library.h"
#include "player/avm1/geom_objects.h"
#include "player/avm1/native_class.h"

namespace gleam::avm1 {
namespace {

// Indices 0-3 are the multipliers and 4-7 the offsets in the same channel order, so field c + 4 is
// the offset of multiplier c.
constexpr const char* kFields[8] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                                    "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};

void SetField(Engine& engine, Object* self, int field, double value) {
  engine.SetMember(self, engine.Intern(kFields[field]), Value(value));
}

double Field(Engine& engine, const Value& object, int field) {
  return NumberMember(engine, object, kFields[field]);
}

Value ColorTransformConstruct(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  for (int i = 0; i < 8; ++i) {
    // Missing arguments default to 1 for multipliers and 0 for offsets, so new ColorTransform() is
    // the identity.
    const double fallback = i < 4 ? 1.0 : 0.0;
    SetField(engine, self, i, i < static_cast<int>(args.size()) ? engine.ToNumber(args[i]) : fallback);
  }
  return Value();
}

Value ColorTransformToString(Engine& engine, Object* self, const Args&) {
  if (self == nullptr) return Value();
  return MembersToString(
      engine, self,
      {kFields[0], kFields[1], kFields[2], kFields[3], kFields[4], kFields[5], kFields[6], kFields[7]});
}

Value GetRgb(Engine& engine, Object* self, const Args&) {
  if (self == nullptr) return Value();
  const Value me(self);
  const auto level = [&](int field) {
    // Each offset is truncated and masked to its low byte, so 300 reads as 44 and -1 as 255.
    return static_cast<std::uint32_t>(engine.ToInt32(Value(Field(engine, me, field)))) & 0xFF;
  };
  return Value(static_cast<double>((level(4) << 16) | (level(5) << 8) | level(6)));
}

Value SetRgb(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  const auto rgb = static_cast<std::uint32_t>(engine.ToInt32(args[0]));
  // Setting rgb zeroes the red, green and blue multipliers, keeps alpha, and puts each byte in its
  // offset.
  for (int i = 0; i < 3; ++i) SetField(engine, self, i, 0);
  SetField(engine, self, 4, (rgb >> 16) & 0xFF);
  SetField(engine, self, 5, (rgb >> 8) & 0xFF);
  SetField(engine, self, 6, rgb & 0xFF);
  return Value();
}

// this = this applied after `second`.
Value ColorTransformConcat(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr || !args[0].IsObject()) return Value();
  const Value me(self);
  // Both sides are read in full before any write, so concatenating an object with itself still
  // uses the old values.
  double mine[8], theirs[8];
  for (int i = 0; i < 8; ++i) {
    mine[i] = Field(engine, me, i);
    theirs[i] = Field(engine, args[0], i);
  }
  for (int c = 0; c < 4; ++c) {
    // Per channel the new offset is their offset times my multiplier plus my offset, and the new
    // multiplier their product: mine (2, 10) with theirs (0.5, 4) gives (1, 18).
    SetField(engine, self, c + 4, theirs[c + 4] * mine[c] + mine[c + 4]);
    SetField(engine, self, c, mine[c] * theirs[c]);
  }
  return Value();
}

}  // namespace

void InstallColorTransformClass(Engine& engine) {
  Object* proto = engine.NewObject();
  DefineMethods(engine, proto, {{"toString", ColorTransformToString}, {"concat", ColorTransformConcat}});
  DefineAccessor(engine, proto, "rgb", GetRgb, SetRgb);
  // The class sits in the flash.geom package and has no plain-call handler.
  DefineClass(engine, PackageObject(engine, "flash.geom"), "ColorTransform", nullptr, ColorTransformConstruct,
              proto);
}

}  // namespace gleam::avm1

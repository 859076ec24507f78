// Color: the colour transform of the clip in its `target` property, as 8.8 fixed-point
// multipliers (percent) and 16-bit additions.
#include <cmath>
#include <cstdint>

#include "player/avm1/display_classes.h"
#include "player/avm1/native_class.h"
#include "player/avm1/paths.h"
#include "player/avm1/stage_engine.h"

namespace gleam::avm1 {
namespace {

// The clip a Color works on: its target as a clip, or as a path from the root.
player::DisplayObject* TargetOf(Engine& engine, Object* self) {
  StageEngine* stage = StageOf(engine);
  if (!stage || !self) return nullptr;
  // target is read on each call, so changing it moves the Color to another clip; an object target
  // resolves directly, a string as a path.
  const Value target = engine.GetMember(self, engine.Intern("target"));
  if (Object* o = target.AsObjectOrNull()) return stage->Resolve(o);
  if (!target.IsString()) return nullptr;
  // The root clip serves as every context of the resolver, so string targets are read as paths
  // from the root.
  Object* root = stage->ScriptObject(stage->stage().root_object());
  PathResolver paths(engine, {root}, root, root);
  return stage->Resolve(paths.ResolveTarget(target.string()->text()));
}

std::int16_t Fixed16(Engine& engine, const Value& value, double scale) {
  const double n = engine.ToNumber(value) * scale;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(engine.ToInt32(Value(n)) & 0xFFFF));
}

Value GetRgb(Engine& engine, Object* self, const Args&) {
  player::DisplayObject* object = TargetOf(engine, self);
  if (!object) return Value();
  const player::ColorTransform& c = object->cxform;
  const auto add = [](float v) { return static_cast<std::int32_t>(v); };
  // Only the offsets are reported, truncated and packed as red in bits 16-23, green in 8-15 and
  // blue in 0-7; the multipliers are ignored.
  return Value(static_cast<double>((add(c.add_r) << 16) | (add(c.add_g) << 8) | add(c.add_b)));
}

Value SetRgb(Engine& engine, Object* self, const Args& args) {
  player::DisplayObject* object = TargetOf(engine, self);
  if (!object || args.empty()) return Value();
  const std::int32_t rgb = engine.ToInt32(args[0]);
  object->transformed_by_script = true;
  player::ColorTransform& c = object->cxform;
  // Zeroing the red, green and blue multipliers leaves only the offsets, a flat colour; alpha is
  // untouched. Example: 0xFF8000 gives offsets 255, 128 and 0.
  c.mult_r = c.mult_g = c.mult_b = 0.f;
  c.add_r = static_cast<float>((rgb >> 16) & 0xFF);
  c.add_g = static_cast<float>((rgb >> 8) & 0xFF);
  c.add_b = static_cast<float>(rgb & 0xFF);
  return Value();
}

// Ties a script property name to a ColorTransform field through a pointer to member; multiplier
// marks a field that scripts see as a percentage.
struct Channel {
  const char* name;
  float player::ColorTransform::*field;
  bool multiplier;
};

// Names ending in a map to multipliers and names ending in b to offsets, one pair each for red,
// green, blue and alpha.
constexpr Channel kChannels[] = {
    {"ra", &player::ColorTransform::mult_r, true}, {"ga", &player::ColorTransform::mult_g, true},
    {"ba", &player::ColorTransform::mult_b, true}, {"aa", &player::ColorTransform::mult_a, true},
    {"rb", &player::ColorTransform::add_r, false}, {"gb", &player::ColorTransform::add_g, false},
    {"bb", &player::ColorTransform::add_b, false}, {"ab", &player::ColorTransform::add_a, false},
};

Value GetTransform(Engine& engine, Object* self, const Args&) {
  player::DisplayObject* object = TargetOf(engine, self);
  if (!object) return Value();
  Object* result = engine.NewObject();
  for (const Channel& channel : kChannels) {
    const double v = object->cxform.*channel.field;
    // Multipliers go out as percent, so 1.0 reads 100; offsets go out as stored.
    engine.SetMember(result, engine.Intern(channel.name), Value(channel.multiplier ? v * 100.0 : v));
  }
  return Value(result);
}

Value SetTransform(Engine& engine, Object* self, const Args& args) {
  player::DisplayObject* object = TargetOf(engine, self);
  Object* transform = args[0].AsObjectOrNull();
  if (!object || !transform) return Value();
  object->transformed_by_script = true;
  for (const Channel& channel : kChannels) {
    String* name = engine.Intern(channel.name);
    // Only properties present on the argument change, so setTransform({ra: 50}) halves red and
    // keeps the rest.
    if (!engine.HasProperty(transform, name)) continue;
    const Value v = engine.GetMember(transform, name);
    // Percent passes through 8.8 fixed point: 50 becomes 128/256 = 0.5, and 33 becomes 84/256 ≈
    // 0.328 because 84.48 is truncated.
    object->cxform.*channel.field = channel.multiplier ? static_cast<float>(Fixed16(engine, v, 2.56)) / 256.f
                                                       : static_cast<float>(Fixed16(engine, v, 1.0));
  }
  return Value();
}

Value ColorCall(Engine&, Object*, const Args&) {
  return Value();
}

Value ColorConstruct(Engine& engine, Object* self, const Args& args) {
  // The target is stored with kHidden and only interpreted later, by TargetOf, when a method runs.
  if (self) engine.Define(self, "target", args[0], kHidden);
  return Value();
}

}  // namespace

void InstallColorClass(StageEngine& stage) {
  Engine& engine = stage.engine();
  Object* proto = engine.NewObject();
  DefineMethods(engine, proto,
                {{"getRGB", GetRgb},
                 {"setRGB", SetRgb},
                 {"getTransform", GetTransform},
                 {"setTransform", SetTransform}});
  DefineClass(engine, engine.global(), "Color", ColorCall, ColorConstruct, proto);
}

}  // namespace gleam::avm1

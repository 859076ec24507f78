// The drawing methods of MovieClip.prototype: clear, lineStyle, moveTo, lineTo, curveTo,
// beginFill, beginGradientFill, beginBitmapFill and endFill, drawing into the clip's Drawing.
#include <cmath>
#include <numbers>

#include "player/avm1/display_classes.h"
#include "player/avm1/native_class.h"
#include "player/avm1/stage_engine.h"
#include "player/drawing.h"

namespace gleam::avm1 {
namespace {

// The clip's drawing, made on first use; null when `self` is no live clip.
player::Drawing* DrawingOf(Engine& engine, Object* self) {
  // Only a display object with a sprite gets a drawing, so every drawing method does nothing on
  // other objects or on a value the stage cannot resolve.
  StageEngine* stage = StageOf(engine);
  player::DisplayObject* object = stage && self ? stage->Resolve(self) : nullptr;
  if (!object || !object->sprite) return nullptr;
  // The drawing is made on the first call and owned by the display object, so later calls keep
  // adding to the same shapes.
  if (!object->drawing) object->drawing = std::make_unique<player::Drawing>();
  return object->drawing.get();
}

// Both undefined and a non-finite conversion give the fallback, so moveTo(Infinity, 5) moves to
// (0, 100) in twips.
double Number(Engine& engine, const Value& value, double fallback = 0) {
  if (value.IsUndefined()) return fallback;
  const double n = engine.ToNumber(value);
  return std::isfinite(n) ? n : fallback;
}

// The alpha is a percentage, 100 when undefined, clamped and scaled to 0..255: 50 gives
// lround(127.5) = 128, 150 gives 255 and -5 gives 0.
std::uint8_t Alpha(Engine& engine, const Value& value) {
  const double alpha = std::clamp(Number(engine, value, 100), 0.0, 100.0);
  return static_cast<std::uint8_t>(std::lround(alpha * 2.55));
}

// Only the low 24 bits are used, as red, green and blue bytes: 0xFF8000 gives (255, 128, 0), and
// -1 becomes 0xFFFFFFFF, which gives white.
player::Rgba Colour(Engine& engine, const Value& rgb, std::uint8_t alpha) {
  const auto c = static_cast<std::uint32_t>(engine.ToInt32(rgb));
  return {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c),
          alpha};
}

Value Clear(Engine& engine, Object* self, const Args&) {
  if (player::Drawing* drawing = DrawingOf(engine, self)) drawing->Clear();
  return Value();
}

// Pixels become twips by multiplying by 20, and an undefined coordinate counts as 0: moveTo(3, 4)
// moves to (60, 80).
Value MoveTo(Engine& engine, Object* self, const Args& args) {
  if (player::Drawing* drawing = DrawingOf(engine, self))
    drawing->MoveTo(Number(engine, args[0]) * 20.0, Number(engine, args[1]) * 20.0);
  return Value();
}

Value LineTo(Engine& engine, Object* self, const Args& args) {
  if (player::Drawing* drawing = DrawingOf(engine, self))
    drawing->LineTo(Number(engine, args[0]) * 20.0, Number(engine, args[1]) * 20.0);
  return Value();
}

Value CurveTo(Engine& engine, Object* self, const Args& args) {
  // Unlike moveTo and lineTo, a curve with fewer than four arguments draws nothing.
  if (args.size() < 4) return Value();
  if (player::Drawing* drawing = DrawingOf(engine, self))
    drawing->CurveTo(Number(engine, args[0]) * 20.0, Number(engine, args[1]) * 20.0,
                     Number(engine, args[2]) * 20.0, Number(engine, args[3]) * 20.0);
  return Value();
}

Value LineStyle(Engine& engine, Object* self, const Args& args) {
  player::Drawing* drawing = DrawingOf(engine, self);
  if (!drawing) return Value();
  // An undefined or null thickness turns the line off instead of setting a style.
  if (args[0].IsUndefined() || args[0].IsNull()) {
    drawing->SetLineStyle(std::nullopt);
    return Value();
  }
  player::LineStyle line;
  // The thickness is clamped to 0..255 pixels before conversion, so the result (at most 5100
  // twips) fits in 16 bits; 2.5 gives 50 twips.
  line.width = static_cast<std::uint16_t>(std::clamp(Number(engine, args[0]), 0.0, 255.0) * 20.0);
  line.colour = Colour(engine, args[1], Alpha(engine, args[2]));
  // "none" turns off both scalings and "horizontal" or "vertical" turns off one; any other text,
  // such as "normal", keeps both.
  const std::string scale = args[4].IsUndefined() ? "normal" : engine.ToUtf8(args[4]);
  line.no_hscale = scale == "none" || scale == "horizontal";
  line.no_vscale = scale == "none" || scale == "vertical";
  const std::string caps = args[5].IsUndefined() ? "round" : engine.ToUtf8(args[5]);
  // One cap style is used for both ends, and unknown names fall back to round.
  line.start_cap = line.end_cap = caps == "none"     ? player::CapStyle::kNone
                                  : caps == "square" ? player::CapStyle::kSquare
                                                     : player::CapStyle::kRound;
  const std::string joint = args[6].IsUndefined() ? "round" : engine.ToUtf8(args[6]);
  line.join = joint == "miter"   ? player::JoinStyle::kMiter
              : joint == "bevel" ? player::JoinStyle::kBevel
                                 : player::JoinStyle::kRound;
  // The miter limit defaults to 3 and is clamped to 1..255.
  line.miter_limit = std::clamp(Number(engine, args[7], 3), 1.0, 255.0);
  drawing->SetLineStyle(line);
  return Value();
}

Value BeginFill(Engine& engine, Object* self, const Args& args) {
  player::Drawing* drawing = DrawingOf(engine, self);
  if (!drawing) return Value();
  // Only an undefined colour ends the fill; any other value starts a solid fill.
  if (args[0].IsUndefined()) {
    drawing->EndFill();
    return Value();
  }
  player::FillStyle fill;
  fill.colour = Colour(engine, args[0], Alpha(engine, args[1]));
  drawing->BeginFill(fill);
  return Value();
}

// A gradient's matrix: {a, b, c, d, tx, ty}, or {matrixType: "box", x, y, w, h, r}, in pixels.
std::optional<player::Matrix> GradientMatrix(Engine& engine, Object* m) {
  // A missing or non-finite member reads as 0.
  const auto get = [&](const char* name) { return Number(engine, engine.GetMember(m, engine.Intern(name))); };
  const Value type = engine.GetMember(m, engine.Intern("matrixType"));
  if (type.IsString() && engine.ToUtf8(type) == "box") {
    const double w = get("w"), h = get("h"), r = get("r");
    // The gradient square is 1638.4 pixels wide.
    return player::Matrix{std::cos(r) * w / 1638.4, std::sin(r) * h / 1638.4,  -std::sin(r) * w / 1638.4,
                          std::cos(r) * h / 1638.4, (get("x") + w / 2) * 20.0, (get("y") + h / 2) * 20.0};
  }
  // Only the translation is converted to twips; a to d are used as given.
  return player::Matrix{get("a"), get("b"), get("c"), get("d"), get("tx") * 20.0, get("ty") * 20.0};
}

Value BeginGradientFill(Engine& engine, Object* self, const Args& args) {
  player::Drawing* drawing = DrawingOf(engine, self);
  if (!drawing || args.size() < 5) return Value();
  const std::string type = engine.ToUtf8(args[0]);
  Object* colours = args[1].AsObjectOrNull();
  Object* alphas = args[2].AsObjectOrNull();
  Object* ratios = args[3].AsObjectOrNull();
  Object* matrix = args[4].AsObjectOrNull();
  // A wrong type, or any list or matrix that is not an object, returns before the current fill is
  // changed.
  if ((type != "linear" && type != "radial") || !colours || !alphas || !ratios || !matrix) return Value();
  player::FillStyle fill;
  fill.kind = type == "linear" ? player::FillKind::kLinearGradient : player::FillKind::kRadialGradient;
  const auto length = [&](Object* list) {
    const double n = Number(engine, engine.GetMember(list, engine.atoms.length));
    return static_cast<std::size_t>(std::clamp(n, 0.0, static_cast<double>(player::kMaxGradientStops)));
  };
  // The shortest list sets the stop count: 3 colours, 2 alphas and 3 ratios give 2 stops.
  const std::size_t stops = std::min({length(colours), length(alphas), length(ratios)});
  if (stops == 0) return Value();
  for (std::size_t i = 0; i < stops; ++i) {
    // Elements are read by their string index, "0", "1" and so on.
    String* index = engine.ToString(Value(static_cast<double>(i)));
    // The ratio is clamped to 0..255 and normalised, so 128 gives about 0.502.
    const double ratio = std::clamp(Number(engine, engine.GetMember(ratios, index)), 0.0, 255.0);
    fill.stops.push_back({ratio / 255.0, Colour(engine, engine.GetMember(colours, index),
                                                Alpha(engine, engine.GetMember(alphas, index)))});
  }
  fill.matrix = *GradientMatrix(engine, matrix);
  const std::string spread = args[5].IsUndefined() ? "pad" : engine.ToUtf8(args[5]);
  fill.spread = spread == "reflect"  ? player::SpreadMode::kReflect
                : spread == "repeat" ? player::SpreadMode::kRepeat
                                     : player::SpreadMode::kPad;
  // The interpolation changes only for "linearRGB"; otherwise it keeps FillStyle's default.
  if (!args[6].IsUndefined() && engine.ToUtf8(args[6]) == "linearRGB")
    fill.interpolation = player::InterpolationMode::kLinearRgb;
  // A focal point is taken only for radial gradients; it turns the fill into a focal gradient
  // clamped to -1..1.
  if (fill.kind == player::FillKind::kRadialGradient && !args[7].IsUndefined()) {
    fill.kind = player::FillKind::kFocalGradient;
    fill.focal = std::clamp(Number(engine, args[7]), -1.0, 1.0);
  }
  drawing->BeginFill(fill);
  return Value();
}

Value EndFill(Engine& engine, Object* self, const Args&) {
  if (player::Drawing* drawing = DrawingOf(engine, self)) drawing->EndFill();
  return Value();
}

}  // namespace

// Defining the methods on the prototype makes every clip inherit them.
void InstallDrawingMethods(Engine& engine, Object* movie_clip_prototype) {
  DefineMethods(engine, movie_clip_prototype,
                {{"clear", Clear},
                 {"lineStyle", LineStyle},
                 {"moveTo", MoveTo},
                 {"lineTo", LineTo},
                 {"curveTo", CurveTo},
                 {"beginFill", BeginFill},
                 {"beginGradientFill", BeginGradientFill},
                 {"endFill", EndFill}});
}

}  // namespace gleam::avm1

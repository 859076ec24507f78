// flash.display.Graphics: the drawing methods of a Sprite's or Shape's graphics, drawing into
// the stage object's Drawing (beneath its children), which the renderer draws.
#include <cmath>
#include <numbers>

#include "player/avm2/display.h"
#include "player/drawing.h"
#include "player/stage.h"

namespace gleam::avm2 {
namespace {

class GraphicsObject : public Object {
 public:
  GraphicsObject() : Object(ObjectKind::kPlain) {}
  // The display node whose stage object this graphics draws into; Trace marks it so that the node
  // stays alive while the Graphics object is reachable.
  DisplayNode* owner = nullptr;
  void Trace(Tracer& tracer) const override {
    Object::Trace(tracer);
    tracer.Mark(owner);
  }
};

// The drawing of the graphics' owner, made on first use; null when the owner has no stage
// object (drawing then changes nothing).
player::Drawing* DrawingOf(VM& vm, const Value& self) {
  auto* graphics = self.IsObject() ? dynamic_cast<GraphicsObject*>(self.object) : nullptr;
  if (!graphics)
    vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(self), u"flash.display.Graphics"});
  player::DisplayObject* object = graphics->owner ? StageObjectOf(vm, graphics->owner) : nullptr;
  if (!object) return nullptr;
  // The Drawing is created lazily, so even clear() on an object that has never drawn allocates
  // one.
  if (!object->drawing) object->drawing = std::make_unique<player::Drawing>();
  return object->drawing.get();
}

// A number argument, `fallback` when it is missing or not finite.
double Number(VM& vm, Args args, std::size_t i, double fallback = 0) {
  // An explicit undefined counts as missing, and NaN or ±Infinity also falls back.
  if (i >= args.size() || args[i].IsUndefined()) return fallback;
  const double n = vm.ToNumber(args[i]);
  return std::isfinite(n) ? n : fallback;
}

double Twips(VM& vm, Args args, std::size_t i) {
  // Clamps to ±10,000,000 pixels, then converts to twips at 20 per pixel; for example 10.5 px
  // becomes 210 twips.
  return std::clamp(Number(vm, args, i), -1.0e7, 1.0e7) * 20.0;
}

player::Rgba Colour(VM& vm, const Value& rgb, double alpha) {
  const std::uint32_t c = vm.ToUint32(rgb);
  // The alpha is clamped to [0, 1], scaled to 255 and rounded, so 0.5 gives 128. The colour takes
  // its low 24 bits as red, green and blue, so 0xFF8000 gives 255, 128 and 0, and any top byte is
  // dropped.
  const auto a = static_cast<std::uint8_t>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255.0));
  return {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c),
          a};
}

Value Clear(VM& vm, Value self, Args) {
  if (player::Drawing* drawing = DrawingOf(vm, self)) drawing->Clear();
  return Value();
}

Value MoveTo(VM& vm, Value self, Args args) {
  if (player::Drawing* drawing = DrawingOf(vm, self)) drawing->MoveTo(Twips(vm, args, 0), Twips(vm, args, 1));
  return Value();
}

Value LineTo(VM& vm, Value self, Args args) {
  if (player::Drawing* drawing = DrawingOf(vm, self)) drawing->LineTo(Twips(vm, args, 0), Twips(vm, args, 1));
  return Value();
}

Value CurveTo(VM& vm, Value self, Args args) {
  // The arguments are controlX, controlY, anchorX and anchorY.
  if (player::Drawing* drawing = DrawingOf(vm, self))
    drawing->CurveTo(Twips(vm, args, 0), Twips(vm, args, 1), Twips(vm, args, 2), Twips(vm, args, 3));
  return Value();
}

// A cubic Bezier drawn as quadratic pieces: each piece's control point is the one that best
// matches the piece's own cubic control points.
Value CubicCurveTo(VM& vm, Value self, Args args) {
  player::Drawing* drawing = DrawingOf(vm, self);
  if (!drawing) return Value();
  // Point 0 of the cubic is the current pen position, in twips; arguments 0 to 5 are the two
  // control points and the anchor.
  const double px[] = {static_cast<double>(drawing->pen_x()), Twips(vm, args, 0), Twips(vm, args, 2),
                       Twips(vm, args, 4)};
  const double py[] = {static_cast<double>(drawing->pen_y()), Twips(vm, args, 1), Twips(vm, args, 3),
                       Twips(vm, args, 5)};
  // The cubic Bezier point at parameter t, in Bernstein form, for one coordinate.
  const auto at = [](const double* p, double t) {
    const double u = 1 - t;
    return u * u * u * p[0] + 3 * u * u * t * p[1] + 3 * u * t * t * p[2] + t * t * t * p[3];
  };
  // The derivative of the cubic at t, for one coordinate.
  const auto slope = [](const double* p, double t) {
    const double u = 1 - t;
    return 3 * u * u * (p[1] - p[0]) + 6 * u * t * (p[2] - p[1]) + 3 * t * t * (p[3] - p[2]);
  };
  // Splits the curve into four equal ranges of t, each drawn as one quadratic.
  constexpr int kPieces = 4;
  for (int i = 0; i < kPieces; ++i) {
    const double t0 = static_cast<double>(i) / kPieces, t1 = static_cast<double>(i + 1) / kPieces;
    // b1 and b2 are the inner control points of the sub-cubic over [t0, t1], found from the end
    // tangents scaled by a third of the range.
    const double dt = (t1 - t0) / 3;
    const auto control = [&](const double* p) {
      const double b0 = at(p, t0), b3 = at(p, t1);
      const double b1 = b0 + slope(p, t0) * dt, b2 = b3 - slope(p, t1) * dt;
      // When the cubic is really a raised quadratic with control Q1, then b1 = (Q0 + 2Q1)/3 and b2
      // = (2Q1 + Q2)/3. The formula then returns exactly Q1.
      return (3 * (b1 + b2) - b0 - b3) / 4;
    };
    // Each piece ends at the cubic point for t1; the last piece ends at t = 1, which is the given
    // anchor.
    drawing->CurveTo(control(px), control(py), at(px, t1), at(py, t1));
  }
  return Value();
}

Value LineStyle(VM& vm, Value self, Args args) {
  player::Drawing* drawing = DrawingOf(vm, self);
  if (!drawing) return Value();
  // A missing, undefined or NaN thickness turns the line off; Infinity is not NaN, so it is
  // clamped to 255 instead.
  const double thickness = args.empty() || args[0].IsUndefined() ? NAN : vm.ToNumber(args[0]);
  if (std::isnan(thickness)) {
    drawing->SetLineStyle(std::nullopt);
    return Value();
  }
  player::LineStyle line;
  // The width is clamped to 0 to 255 pixels and stored in twips with truncation, so 2 px gives 40
  // and 0.03 px gives 0.
  line.width = static_cast<std::uint16_t>(std::clamp(thickness, 0.0, 255.0) * 20.0);
  line.colour = Colour(vm, Arg(args, 1), Number(vm, args, 2, 1));
  const std::u16string scale = args.size() > 4 && !args[4].IsNullish() ? vm.ToText(args[4]) : u"normal";
  // "vertical" disables horizontal scaling, "horizontal" disables vertical scaling, and "none"
  // disables both; any other value keeps both.
  line.no_hscale = scale == u"none" || scale == u"vertical";
  line.no_vscale = scale == u"none" || scale == u"horizontal";
  const std::u16string caps = args.size() > 5 && !args[5].IsNullish() ? vm.ToText(args[5]) : u"round";
  // Both ends share one cap style, and unknown names fall back to round, as unknown joint names do
  // below.
  line.start_cap = line.end_cap = caps == u"none"     ? player::CapStyle::kNone
                                  : caps == u"square" ? player::CapStyle::kSquare
                                                      : player::CapStyle::kRound;
  const std::u16string joints = args.size() > 6 && !args[6].IsNullish() ? vm.ToText(args[6]) : u"round";
  line.join = joints == u"miter"   ? player::JoinStyle::kMiter
              : joints == u"bevel" ? player::JoinStyle::kBevel
                                   : player::JoinStyle::kRound;
  // The miter limit defaults to 3 and is clamped to 1 to 255.
  line.miter_limit = std::clamp(Number(vm, args, 7, 3), 1.0, 255.0);
  drawing->SetLineStyle(line);
  return Value();
}

Value BeginFill(VM& vm, Value self, Args args) {
  player::Drawing* drawing = DrawingOf(vm, self);
  if (!drawing) return Value();
  player::FillStyle fill;
  fill.colour = Colour(vm, Arg(args, 0), Number(vm, args, 1, 1));
  drawing->BeginFill(fill);
  return Value();
}

double Member(VM& vm, const Value& object, const char16_t* name) {
  // Reads a property by name; a non-finite value becomes 0.
  const double n = vm.ToNumber(vm.GetPublic(object, name));
  return std::isfinite(n) ? n : 0;
}

// The values of an Array or Vector argument, at most `limit`.
std::vector<Value> Items(VM& vm, const Value& list, std::size_t limit) {
  std::vector<Value> items;
  if (!list.IsObject()) return items;
  // The count comes from the "length" property, with a non-finite length treated as 0, and is
  // clamped to at most `limit`. Items are then read by the property names "0", "1" and so on.
  const double length = vm.ToNumber(vm.GetPublic(list, u"length"));
  const auto count = static_cast<std::size_t>(
      std::clamp(std::isfinite(length) ? length : 0.0, 0.0, static_cast<double>(limit)));
  for (std::size_t i = 0; i < count; ++i)
    items.push_back(vm.GetPublic(list, NumberToString(static_cast<double>(i))));
  return items;
}

Value BeginGradientFill(VM& vm, Value self, Args args) {
  player::Drawing* drawing = DrawingOf(vm, self);
  if (!drawing) return Value();
  const std::u16string type = vm.ToText(Arg(args, 0));
  player::FillStyle fill;
  // Any type other than "radial" gives a linear gradient.
  fill.kind = type == u"radial" ? player::FillKind::kRadialGradient : player::FillKind::kLinearGradient;
  const std::vector<Value> colours = Items(vm, Arg(args, 1), player::kMaxGradientStops);
  const std::vector<Value> alphas = Items(vm, Arg(args, 2), player::kMaxGradientStops);
  const std::vector<Value> ratios = Items(vm, Arg(args, 3), player::kMaxGradientStops);
  // Only as many stops are made as the shortest of the three lists; surplus colours, alphas or
  // ratios are dropped.
  const std::size_t stops = std::min({colours.size(), alphas.size(), ratios.size()});
  for (std::size_t i = 0; i < stops; ++i) {
    // std::clamp passes NaN through unchanged, so NaN is mapped to 0 on the next line. A ratio of
    // 128 becomes a position of about 0.502.
    const double ratio = std::clamp(vm.ToNumber(ratios[i]), 0.0, 255.0);
    fill.stops.push_back(
        {(std::isnan(ratio) ? 0 : ratio) / 255.0, Colour(vm, colours[i], vm.ToNumber(alphas[i]))});
  }
  const Value matrix = Arg(args, 4);
  if (matrix.IsObject()) {
    // Reads any object's a to ty by name; tx and ty are converted to twips, and the linear part is
    // copied as it is.
    fill.matrix = player::Matrix{Member(vm, matrix, u"a"),         Member(vm, matrix, u"b"),
                                 Member(vm, matrix, u"c"),         Member(vm, matrix, u"d"),
                                 Member(vm, matrix, u"tx") * 20.0, Member(vm, matrix, u"ty") * 20.0};
  } else {
    // The gradient box 100 pixels square at the origin.
    fill.matrix = player::Matrix{100.0 / 1638.4, 0, 0, 100.0 / 1638.4, 50 * 20.0, 50 * 20.0};
  }
  // An absent or null spread gives pad; unknown names also fall back to pad.
  const std::u16string spread = args.size() > 5 && !args[5].IsNullish() ? vm.ToText(args[5]) : u"pad";
  fill.spread = spread == u"reflect"  ? player::SpreadMode::kReflect
                : spread == u"repeat" ? player::SpreadMode::kRepeat
                                      : player::SpreadMode::kPad;
  // Only the exact string "linearRGB" changes the interpolation mode.
  if (args.size() > 6 && !args[6].IsNullish() && vm.ToText(args[6]) == u"linearRGB")
    fill.interpolation = player::InterpolationMode::kLinearRgb;
  // A nonzero focal ratio turns a radial gradient into a focal one, clamped to [−1, 1]; a linear
  // gradient ignores the value.
  const double focal = Number(vm, args, 7);
  if (fill.kind == player::FillKind::kRadialGradient && focal != 0) {
    fill.kind = player::FillKind::kFocalGradient;
    fill.focal = std::clamp(focal, -1.0, 1.0);
  }
  // With no stops, the whole fill is replaced by a default FillStyle, discarding the kind, matrix
  // and spread set above; the fill is still begun.
  if (stops == 0) fill = player::FillStyle{};
  drawing->BeginFill(fill);
  return Value();
}

Value EndFill(VM& vm, Value self, Args) {
  if (player::Drawing* drawing = DrawingOf(vm, self)) drawing->EndFill();
  return Value();
}

Value DrawRect(VM& vm, Value self, Args args) {
  player::Drawing* drawing = DrawingOf(vm, self);
  if (!drawing) return Value();
  const double x = Twips(vm, args, 0), y = Twips(vm, args, 1), w = Twips(vm, args, 2), h = Twips(vm, args, 3);
  // A closed path that starts at (x, y) and returns there; a negative width or height simply draws
  // the box the other way.
  drawing->MoveTo(x, y);
  drawing->LineTo(x + w, y);
  drawing->LineTo(x + w, y + h);
  drawing->LineTo(x, y + h);
  drawing->LineTo(x, y);
  return Value();
}

// An ellipse inside the box, as eight quadratic arcs.
void Ellipse(player::Drawing& drawing, double cx, double cy, double rx, double ry) {
  constexpr int kArcs = 8;
  const double step = 2 * std::numbers::pi / kArcs;
  // Each arc spans 45°. Its control point lies on the mid-angle at radius r / cos(22.5°), about
  // 1.082 r, which makes the quadratic tangent to the circle at both ends.
  const double control = 1 / std::cos(step / 2);
  // Starts at the rightmost point, angle 0; the eighth arc ends at 2π, which is the same point, so
  // the path closes.
  drawing.MoveTo(cx + rx, cy);
  for (int i = 1; i <= kArcs; ++i) {
    const double angle = step * i, middle = angle - step / 2;
    drawing.CurveTo(cx + rx * control * std::cos(middle), cy + ry * control * std::sin(middle),
                    cx + rx * std::cos(angle), cy + ry * std::sin(angle));
  }
}

Value DrawCircle(VM& vm, Value self, Args args) {
  if (player::Drawing* drawing = DrawingOf(vm, self)) {
    // The arguments are the centre x and y and the radius, all converted to twips.
    const double r = Twips(vm, args, 2);
    Ellipse(*drawing, Twips(vm, args, 0), Twips(vm, args, 1), r, r);
  }
  return Value();
}

Value DrawEllipse(VM& vm, Value self, Args args) {
  if (player::Drawing* drawing = DrawingOf(vm, self)) {
    const double w = Twips(vm, args, 2), h = Twips(vm, args, 3);
    // The x and y arguments are the top-left corner. (0, 0, 100, 50) gives a centre of (1000, 500)
    // twips and radii of 1000 and 500.
    Ellipse(*drawing, Twips(vm, args, 0) + w / 2, Twips(vm, args, 1) + h / 2, w / 2, h / 2);
  }
  return Value();
}

Value DrawRoundRect(VM& vm, Value self, Args args) {
  player::Drawing* drawing = DrawingOf(vm, self);
  if (!drawing) return Value();
  const double x = Twips(vm, args, 0), y = Twips(vm, args, 1), w = Twips(vm, args, 2), h = Twips(vm, args, 3);
  const double ew = Twips(vm, args, 4);
  // The ellipse height defaults to the ellipse width when it is missing or undefined.
  const double eh = args.size() > 5 && !args[5].IsUndefined() ? Twips(vm, args, 5) : ew;
  // Each corner radius is half the ellipse size, capped at half the rectangle's side. With w = 100
  // and an ellipse width of 300, rx = min(150, 50) = 50, in twips after conversion.
  const double rx = std::min(std::abs(ew) / 2, std::abs(w) / 2),
               ry = std::min(std::abs(eh) / 2, std::abs(h) / 2);
  // Four straight edges joined by four quadratic corners, each corner with its control point at
  // the rectangle's corner; the path starts and ends at (x + rx, y).
  drawing->MoveTo(x + rx, y);
  drawing->LineTo(x + w - rx, y);
  drawing->CurveTo(x + w, y, x + w, y + ry);
  drawing->LineTo(x + w, y + h - ry);
  drawing->CurveTo(x + w, y + h, x + w - rx, y + h);
  drawing->LineTo(x + rx, y + h);
  drawing->CurveTo(x, y + h, x, y + h - ry);
  drawing->LineTo(x, y + ry);
  drawing->CurveTo(x, y, x + rx, y);
  return Value();
}

Value Ignore(VM&, Value, Args) {
  return Value();
}

Value GraphicsOf(VM& vm, Value self, Args) {
  DisplayNode* node = Node(vm, self);
  // One Graphics object per node, made on first access and cached on the node, so repeated reads
  // return the same object. It is built with Init rather than through the class constructor.
  if (!node->graphics) {
    ClassObject* klass = vm.FindClass(u"flash.display.Graphics");
    auto* graphics = vm.heap().Make<GraphicsObject>();
    graphics->Init(klass, klass->instance_traits, klass->prototype);
    // Non-dynamic, so scripts cannot add properties to it.
    graphics->set_dynamic(false);
    graphics->owner = node;
    node->graphics = graphics;
  }
  return Value::Obj(node->graphics);
}

}  // namespace

void InstallGraphicsClass(VM& vm, ClassObject* sprite, ClassObject* shape) {
  ClassObject* graphics = vm.DefineClass(u"flash.display", u"Graphics", vm.object_class);
  const std::pair<const char16_t*, NativeFn> methods[] = {
      {u"clear", Clear},
      {u"moveTo", MoveTo},
      {u"lineTo", LineTo},
      {u"curveTo", CurveTo},
      {u"cubicCurveTo", CubicCurveTo},
      {u"lineStyle", LineStyle},
      {u"beginFill", BeginFill},
      {u"beginGradientFill", BeginGradientFill},
      {u"endFill", EndFill},
      {u"drawRect", DrawRect},
      {u"drawCircle", DrawCircle},
      {u"drawEllipse", DrawEllipse},
      {u"drawRoundRect", DrawRoundRect},
      // Bitmap fills and gradient lines wait for bitmap data; they draw nothing yet.
      {u"beginBitmapFill", Ignore},
      {u"lineGradientStyle", Ignore},
      {u"lineBitmapStyle", Ignore},
  };
  for (const auto& [name, fn] : methods) vm.DefineProtoMethod(graphics, name, fn, 0);
  // Getter only: the setter is null, so both Sprite and Shape expose graphics read-only.
  vm.DefineAccessor(sprite, u"graphics", GraphicsOf, nullptr);
  vm.DefineAccessor(shape, u"graphics", GraphicsOf, nullptr);
}

}  // namespace gleam::avm2

// flash.geom's Matrix and ColorTransform, and flash.display.BlendMode's names.
#include <cmath>

#include "player/avm2/bitmap_classes.h"
#include "player/avm2/geom.h"
#include "player/blend_mode_names.h"

namespace gleam::avm2 {
namespace {

// An object of numbers kept in fixed fields: a Matrix (a, b, c, d, tx, ty) or a
// ColorTransform (four multipliers, four offsets).
class NumbersObject : public Object {
 public:
  NumbersObject() : Object(ObjectKind::kPlain) {}
  // Eight number slots, zeroed at creation. A Matrix uses slots 0 to 5 in MatrixField order. A
  // ColorTransform uses all eight: the red, green, blue and alpha multipliers in 0 to 3, then the
  // matching offsets in 4 to 7.
  double v[8] = {};
};

// The allocator that DefineClass receives for both Matrix and ColorTransform, so their instances
// are NumbersObjects; the static_casts in the constructors and in NewMatrix rely on this.
Object* AllocNumbers(VM& vm, ClassObject*) {
  return vm.heap().Make<NumbersObject>();
}

// The check is on the C++ type only, so an instance of either class passes. A receiver of any
// other kind raises TypeError 1034, naming its own class and the expected one.
NumbersObject* ThisNumbers(VM& vm, const Value& self, const char16_t* class_name) {
  auto* object = self.IsObject() ? dynamic_cast<NumbersObject*>(self.object) : nullptr;
  if (!object) vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(self), class_name});
  return object;
}

// A missing argument takes the fallback, but a present one is always converted, even when it is
// undefined.
double Number(VM& vm, Args args, std::size_t i, double fallback) {
  return i < args.size() ? vm.ToNumber(args[i]) : fallback;
}

// --- Matrix ---

enum MatrixField { kA, kB, kC, kD, kTx, kTy };
// In the same order as MatrixField, so kMatrixNames[i] names slot v[i]; toString and ReadMatrix
// rely on this pairing.
constexpr const char16_t* kMatrixNames[6] = {u"a", u"b", u"c", u"d", u"tx", u"ty"};

NumbersObject* ThisMatrix(VM& vm, const Value& self) {
  return ThisNumbers(vm, self, u"flash.geom.Matrix");
}

// Copies the six slots into a player::Matrix in field order; Store is its inverse.
player::Matrix MatrixOf(const NumbersObject* m) {
  return {m->v[kA], m->v[kB], m->v[kC], m->v[kD], m->v[kTx], m->v[kTy]};
}

void Store(NumbersObject* m, const player::Matrix& matrix) {
  m->v[kA] = matrix.a;
  m->v[kB] = matrix.b;
  m->v[kC] = matrix.c;
  m->v[kD] = matrix.d;
  m->v[kTx] = matrix.tx;
  m->v[kTy] = matrix.ty;
}

// Constructing with no arguments first sets the identity, and Store then overwrites all six slots.
Value NewMatrix(VM& vm, const player::Matrix& matrix) {
  Object* object = vm.ConstructClass(vm.FindClass(u"flash.geom.Matrix"), {});
  Store(static_cast<NumbersObject*>(object), matrix);
  return Value::Obj(object);
}

// Missing arguments give the identity, so new Matrix(2, 0, 0, 3) scales x by 2 and y by 3 with no
// translation.
void MatrixCtor(VM& vm, Object* instance, Args args) {
  auto* m = static_cast<NumbersObject*>(instance);
  const double defaults[6] = {1, 0, 0, 1, 0, 0};
  for (std::size_t i = 0; i < 6; ++i) m->v[i] = Number(vm, args, i, defaults[i]);
}

// One getter and one setter are instantiated per slot index; a setter called with no argument
// stores 0.
template <int kField>
Value GetField(VM& vm, Value self, Args) {
  return Value::Numeric(ThisNumbers(vm, self, u"flash.geom.Matrix")->v[kField]);
}
template <int kField>
Value SetField(VM& vm, Value self, Args args) {
  ThisNumbers(vm, self, u"flash.geom.Matrix")->v[kField] = Number(vm, args, 0, 0);
  return Value();
}

// Applies `outer` after the matrix.
void Then(NumbersObject* m, const player::Matrix& outer) {
  Store(m, outer * MatrixOf(m));
}

Value MatrixIdentity(VM& vm, Value self, Args) {
  Store(ThisMatrix(vm, self), {});
  return Value();
}
// Adds directly to tx and ty rather than going through Then, so a, b, c and d never change; a
// missing offset adds 0.
Value MatrixTranslate(VM& vm, Value self, Args args) {
  NumbersObject* m = ThisMatrix(vm, self);
  m->v[kTx] += Number(vm, args, 0, 0);
  m->v[kTy] += Number(vm, args, 1, 0);
  return Value();
}
// Each missing factor defaults to 1, so scale(2) gives sx = 2 and sy = 1 and leaves y unchanged.
Value MatrixScale(VM& vm, Value self, Args args) {
  Then(ThisMatrix(vm, self), {Number(vm, args, 0, 1), 0, 0, Number(vm, args, 1, 1), 0, 0});
  return Value();
}
// The angle is in radians, as std::cos and std::sin expect; a missing angle gives cos 0 = 1 and
// sin 0 = 0, so nothing changes.
Value MatrixRotate(VM& vm, Value self, Args args) {
  const double angle = Number(vm, args, 0, 0);
  Then(ThisMatrix(vm, self), {std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0, 0});
  return Value();
}
Value MatrixConcat(VM& vm, Value self, Args args) {
  NumbersObject* m = ThisMatrix(vm, self);
  // Null or undefined raises TypeError 2007 naming "m"; any other value goes through ReadMatrix.
  if (Arg(args, 0).IsNullish()) vm.ThrowError(ErrorType::kTypeError, 2007, {u"m"});
  Then(m, ReadMatrix(vm, args[0]));
  return Value();
}
// Uses the closed form with det = ad − bc. For a=2, b=0, c=0, d=4, tx=10, ty=8: det = 8, so a=0.5,
// d=0.25, tx=(0·8 − 4·10)/8 = −5 and ty=(0·10 − 2·8)/8 = −2. The point (10, 8) then maps back to
// (0, 0).
Value MatrixInvert(VM& vm, Value self, Args) {
  NumbersObject* m = ThisMatrix(vm, self);
  const player::Matrix x = MatrixOf(m);
  const double det = x.a * x.d - x.b * x.c;
  // Only an exact zero takes this path: the linear part becomes zero and the translation is
  // negated. A determinant that is tiny but not zero still divides through.
  if (det == 0) {
    Store(m, {0, 0, 0, 0, -x.tx, -x.ty});
    return Value();
  }
  const player::Matrix inverse{x.d / det,
                               -x.b / det,
                               -x.c / det,
                               x.a / det,
                               (x.c * x.ty - x.d * x.tx) / det,
                               (x.b * x.tx - x.a * x.ty) / det};
  Store(m, inverse);
  return Value();
}
// Computes x' = a·px + c·py + tx and y' = b·px + d·py + ty, and returns a new Point. For a=2, d=3,
// tx=5 and the point (1, 1), the result is (7, 3).
Value MatrixTransformPoint(VM& vm, Value self, Args args) {
  const player::Matrix x = MatrixOf(ThisMatrix(vm, self));
  double px, py;
  ReadPoint(vm, Arg(args, 0), &px, &py);
  return MakePoint(vm, x.a * px + x.c * py + x.tx, x.b * px + x.d * py + x.ty);
}
// The same as transformPoint without tx and ty, so the result is unaffected by the translation.
Value MatrixDeltaTransformPoint(VM& vm, Value self, Args args) {
  const player::Matrix x = MatrixOf(ThisMatrix(vm, self));
  double px, py;
  ReadPoint(vm, Arg(args, 0), &px, &py);
  return MakePoint(vm, x.a * px + x.c * py, x.b * px + x.d * py);
}
// Scale with rotation, then translation: a = sx·cos, b = sy·sin, c = −sx·sin, d = sy·cos. At
// rotation 0 this reduces to a = sx, d = sy and b = c = 0.
player::Matrix Box(double sx, double sy, double rotation, double tx, double ty) {
  return {sx * std::cos(rotation),
          sy * std::sin(rotation),
          -sx * std::sin(rotation),
          sy * std::cos(rotation),
          tx,
          ty};
}
// The arguments are scaleX, scaleY, rotation, tx and ty; with none given, the stored matrix is the
// identity.
Value MatrixCreateBox(VM& vm, Value self, Args args) {
  Store(ThisMatrix(vm, self), Box(Number(vm, args, 0, 1), Number(vm, args, 1, 1), Number(vm, args, 2, 0),
                                  Number(vm, args, 3, 0), Number(vm, args, 4, 0)));
  return Value();
}
// A gradient box: the gradient square (1638.4 twips a side, 81.92 pixels) fitted to the box.
Value MatrixCreateGradientBox(VM& vm, Value self, Args args) {
  // Rotation is argument 2, while x and y are arguments 3 and 4.
  const double width = Number(vm, args, 0, 0), height = Number(vm, args, 1, 0);
  const double x = Number(vm, args, 3, 0), y = Number(vm, args, 4, 0);
  // For width 200, height 100, rotation 0 and x = y = 0: a ≈ 0.122, d ≈ 0.061, tx = 100, ty = 50.
  // This maps the square's half-side of 819.2 onto 100 and 50 either side of the centre, filling
  // the box from 0 to 200 across and 0 to 100 down.
  Store(ThisMatrix(vm, self),
        Box(width / 1638.4, height / 1638.4, Number(vm, args, 2, 0), x + width / 2, y + height / 2));
  return Value();
}
Value MatrixClone(VM& vm, Value self, Args) {
  return NewMatrix(vm, MatrixOf(ThisMatrix(vm, self)));
}
// Unlike the constructor, every missing argument becomes 0 here, so setTo() with no arguments
// leaves an all-zero matrix.
Value MatrixSetTo(VM& vm, Value self, Args args) {
  NumbersObject* m = ThisMatrix(vm, self);
  for (std::size_t i = 0; i < 6; ++i) m->v[i] = Number(vm, args, i, 0);
  return Value();
}
Value MatrixCopyFrom(VM& vm, Value self, Args args) {
  if (Arg(args, 0).IsNullish()) vm.ThrowError(ErrorType::kTypeError, 2007, {u"sourceMatrix"});
  Store(ThisMatrix(vm, self), ReadMatrix(vm, args[0]));
  return Value();
}
// For the identity this gives "(a=1, b=0, c=0, d=1, tx=0, ty=0)", with the names taken from
// kMatrixNames.
Value MatrixToString(VM& vm, Value self, Args) {
  const NumbersObject* m = ThisMatrix(vm, self);
  std::u16string text = u"(";
  for (int i = 0; i < 6; ++i) {
    if (i) text += u", ";
    text += std::u16string(kMatrixNames[i]) + u"=" + NumberToString(m->v[i]);
  }
  return vm.Str(text + u")");
}

// --- ColorTransform ---

constexpr const char16_t* kColorNames[8] = {u"redMultiplier",   u"greenMultiplier", u"blueMultiplier",
                                            u"alphaMultiplier", u"redOffset",       u"greenOffset",
                                            u"blueOffset",      u"alphaOffset"};

NumbersObject* ThisColor(VM& vm, const Value& self) {
  return ThisNumbers(vm, self, u"flash.geom.ColorTransform");
}

// Arguments follow kColorNames order, with multipliers defaulting to 1 and offsets to 0; new
// ColorTransform(1, 1, 1, 0.5) halves alpha and changes nothing else.
void ColorTransformCtor(VM& vm, Object* instance, Args args) {
  auto* t = static_cast<NumbersObject*>(instance);
  for (std::size_t i = 0; i < 8; ++i) t->v[i] = Number(vm, args, i, i < 4 ? 1 : 0);
}

// ColorTransform's counterpart of GetField and SetField, with the receiver checked by ThisColor; a
// setter with no argument stores 0.
template <int kField>
Value GetColorField(VM& vm, Value self, Args) {
  return Value::Numeric(ThisColor(vm, self)->v[kField]);
}
template <int kField>
Value SetColorField(VM& vm, Value self, Args args) {
  ThisColor(vm, self)->v[kField] = Number(vm, args, 0, 0);
  return Value();
}

// Packs the red, green and blue offsets into 0xRRGGBB and ignores alpha. Offsets of 255, 128 and 0
// give 0xFF8000.
Value GetColor(VM& vm, Value self, Args) {
  const NumbersObject* t = ThisColor(vm, self);
  const auto level = [&](int i) {
    // Each offset is truncated to an integer, and only its low 8 bits are kept; an offset of −1
    // therefore reads as 0xFF.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(t->v[i])) & 0xFF;
  };
  return Value::Uint((level(4) << 16) | (level(5) << 8) | level(6));
}
// Setting the colour makes the offsets that colour and the multipliers 0.
Value SetColor(VM& vm, Value self, Args args) {
  // A colour of 0x336699 sets the red, green and blue offsets to 51, 102 and 153.
  NumbersObject* t = ThisColor(vm, self);
  const std::uint32_t color = vm.ToUint32(Arg(args, 0));
  // The alpha multiplier in slot 3 and the alpha offset in slot 7 are left as they are.
  t->v[0] = t->v[1] = t->v[2] = 0;
  t->v[4] = (color >> 16) & 0xFF;
  t->v[5] = (color >> 8) & 0xFF;
  t->v[6] = color & 0xFF;
  return Value();
}
// Applies `second` after the transform.
Value ColorConcat(VM& vm, Value self, Args args) {
  NumbersObject* t = ThisColor(vm, self);
  if (Arg(args, 0).IsNullish()) vm.ThrowError(ErrorType::kTypeError, 2007, {u"second"});
  double s[8];
  // The argument is read through its public properties, so any object that has the eight named
  // properties is accepted.
  for (int i = 0; i < 8; ++i) s[i] = vm.ToNumber(vm.GetPublic(args[0], kColorNames[i]));
  for (int i = 0; i < 4; ++i) {
    // The offset is updated before the multiplier, so it uses this transform's old multiplier.
    // With multiplier 0.5 and offset 10 here, and multiplier 2 and offset 20 in `second`, the
    // result is offset 10 + 20·0.5 = 20 and multiplier 1.
    t->v[4 + i] += s[4 + i] * t->v[i];
    t->v[i] *= s[i];
  }
  return Value();
}
Value ColorToString(VM& vm, Value self, Args) {
  const NumbersObject* t = ThisColor(vm, self);
  std::u16string text = u"(";
  for (int i = 0; i < 8; ++i) {
    if (i) text += u", ";
    text += std::u16string(kColorNames[i]) + u"=" + NumberToString(t->v[i]);
  }
  return vm.Str(text + u")");
}

}  // namespace

// The fast path is taken only when the value is a NumbersObject and also has the Matrix type. A
// ColorTransform therefore falls through, and is read by property name like any other object.
player::Matrix ReadMatrix(VM& vm, const Value& matrix) {
  if (auto* m = matrix.IsObject() ? dynamic_cast<NumbersObject*>(matrix.object) : nullptr;
      m && vm.IsType(matrix, vm.FindClass(u"flash.geom.Matrix")))
    return MatrixOf(m);
  // Looks up a to ty by name and converts each one with ToNumber.
  double v[6];
  for (int i = 0; i < 6; ++i) v[i] = vm.ToNumber(vm.GetPublic(matrix, kMatrixNames[i]));
  return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

// Always reads the eight properties by name, even from a native ColorTransform, and narrows each
// number to float.
player::ColorTransform ReadColorTransform(VM& vm, const Value& transform) {
  float v[8];
  for (int i = 0; i < 8; ++i) v[i] = static_cast<float>(vm.ToNumber(vm.GetPublic(transform, kColorNames[i])));
  return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
}

// A name with no matching blend mode maps to kNormal rather than failing.
player::BlendMode BlendModeOf(const std::u16string& name) {
  return player::BlendModeNamed(Utf16ToUtf8(name)).value_or(player::BlendMode::kNormal);
}

void InstallGeomTransformClasses(VM& vm) {
  // Both classes use AllocNumbers, so one object layout serves both.
  ClassObject* matrix = vm.DefineClass(u"flash.geom", u"Matrix", vm.object_class, AllocNumbers);
  matrix->native_ctor = MatrixCtor;
  vm.DefineAccessor(matrix, u"a", GetField<kA>, SetField<kA>);
  vm.DefineAccessor(matrix, u"b", GetField<kB>, SetField<kB>);
  vm.DefineAccessor(matrix, u"c", GetField<kC>, SetField<kC>);
  vm.DefineAccessor(matrix, u"d", GetField<kD>, SetField<kD>);
  vm.DefineAccessor(matrix, u"tx", GetField<kTx>, SetField<kTx>);
  vm.DefineAccessor(matrix, u"ty", GetField<kTy>, SetField<kTy>);
  const std::pair<const char16_t*, NativeFn> matrix_methods[] = {
      {u"identity", MatrixIdentity},
      {u"translate", MatrixTranslate},
      {u"scale", MatrixScale},
      {u"rotate", MatrixRotate},
      {u"concat", MatrixConcat},
      {u"invert", MatrixInvert},
      {u"transformPoint", MatrixTransformPoint},
      {u"deltaTransformPoint", MatrixDeltaTransformPoint},
      {u"createBox", MatrixCreateBox},
      {u"createGradientBox", MatrixCreateGradientBox},
      {u"clone", MatrixClone},
      {u"setTo", MatrixSetTo},
      {u"copyFrom", MatrixCopyFrom},
      {u"toString", MatrixToString},
  };
  for (const auto& [name, fn] : matrix_methods) vm.DefineProtoMethod(matrix, name, fn, 0);

  ClassObject* color = vm.DefineClass(u"flash.geom", u"ColorTransform", vm.object_class, AllocNumbers);
  color->native_ctor = ColorTransformCtor;
  vm.DefineAccessor(color, kColorNames[0], GetColorField<0>, SetColorField<0>);
  vm.DefineAccessor(color, kColorNames[1], GetColorField<1>, SetColorField<1>);
  vm.DefineAccessor(color, kColorNames[2], GetColorField<2>, SetColorField<2>);
  vm.DefineAccessor(color, kColorNames[3], GetColorField<3>, SetColorField<3>);
  vm.DefineAccessor(color, kColorNames[4], GetColorField<4>, SetColorField<4>);
  vm.DefineAccessor(color, kColorNames[5], GetColorField<5>, SetColorField<5>);
  vm.DefineAccessor(color, kColorNames[6], GetColorField<6>, SetColorField<6>);
  vm.DefineAccessor(color, kColorNames[7], GetColorField<7>, SetColorField<7>);
  // A combined view of the three colour offsets, built on top of the eight per-slot accessors.
  vm.DefineAccessor(color, u"color", GetColor, SetColor);
  vm.DefineProtoMethod(color, u"concat", ColorConcat, 1);
  vm.DefineProtoMethod(color, u"toString", ColorToString, 0);

  ClassObject* blend = vm.DefineClass(u"flash.display", u"BlendMode", vm.object_class);
  for (const std::string_view name : player::kBlendModeNames) {
    std::u16string constant;
    // Converts ASCII lowercase letters to uppercase by subtracting 32 and keeps every other
    // character, so a name such as "multiply" becomes the constant MULTIPLY, whose value is
    // "multiply".
    for (const char c : name) constant += static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
    vm.DefineConstant(blend, constant, vm.Str(std::u16string(name.begin(), name.end())));
  }
  vm.DefineConstant(blend, u"SHADER", vm.Str(u"shader"));
}

}  // namespace gleam::avm2

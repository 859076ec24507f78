// flash.geom.Matrix: a, b, c, d, tx and ty as plain members (x' = a*x + c*y + tx,
// y' = b*x + d*y + ty), and the affine operations on them. Methods read the members as
// numbers, so any object with them will do as an operand.
#include <cmath>

#include "player/avm1/core_library.h"
#include "player/avm1/geom_objects.h"
#include "player/avm1/native_class.h"

namespace gleam::avm1 {
namespace {

// Property names in the same order as the Affine fields, so index i pairs a field with its member
// name in Read, Write, the constructor and clone.
constexpr const char* kNames[6] = {"a", "b", "c", "d", "tx", "ty"};

// A Matrix as plain doubles; the default member values form the identity, which the constructor,
// identity() and a singular invert() all write.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  // This transform followed by `then`.
  Affine Then(const Affine& m) const {
    // Composition for points as row vectors: a point goes through this transform first, then
    // through m. Example: this = translate by tx 5, m = scale a = d = 2; the result has a 2 and tx
    // 10, so x 1 maps to 12, which is (1 + 5) * 2.
    return {a * m.a + b * m.c, a * m.b + b * m.d,          c * m.a + d * m.c,
            c * m.b + d * m.d, tx * m.a + ty * m.c + m.tx, tx * m.b + ty * m.d + m.ty};
  }
};

Affine Read(Engine& engine, const Value& m) {
  double v[6];
  // Each member goes through NumberMember, so any object carrying the six names can be an operand,
  // Matrix or not.
  for (int i = 0; i < 6; ++i) v[i] = NumberMember(engine, m, kNames[i]);
  return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

void Write(Engine& engine, Object* self, const Affine& m) {
  const double v[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
  // All six members are rewritten, in kNames order, even when only some of them changed.
  for (int i = 0; i < 6; ++i) engine.SetMember(self, engine.Intern(kNames[i]), Value(v[i]));
}

Value MatrixConstruct(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  // With no arguments the new object is the identity.
  if (args.empty()) {
    Write(engine, self, Affine{});
    return Value();
  }
  // With arguments the values are stored as given, not converted; they become numbers only when a
  // method reads them through Read.
  for (int i = 0; i < 6; ++i) engine.SetMember(self, engine.Intern(kNames[i]), args[i]);
  return Value();
}

Value MatrixToString(Engine& engine, Object* self, const Args&) {
  if (self == nullptr) return Value();
  return MembersToString(engine, self, {"a", "b", "c", "d", "tx", "ty"});
}

Value MatrixClone(Engine& engine, Object* self, const Args&) {
  if (self == nullptr) return Value();
  Value args[6];
  // The raw member values are passed to the constructor, so the copy keeps them exactly as stored.
  for (int i = 0; i < 6; ++i) args[i] = MemberOf(engine, Value(self), kNames[i]);
  return NewGeomObject(engine, "Matrix", Args(args, 6));
}

Value MatrixIdentity(Engine& engine, Object* self, const Args&) {
  if (self != nullptr) Write(engine, self, Affine{});
  return Value();
}

Value MatrixConcat(Engine& engine, Object* self, const Args& args) {
  // m.concat(n) leaves m as "m, then n". The argument is read before anything is written.
  if (self != nullptr) Write(engine, self, Read(engine, Value(self)).Then(Read(engine, args[0])));
  return Value();
}

Value MatrixInvert(Engine& engine, Object* self, const Args&) {
  if (self == nullptr) return Value();
  const Affine m = Read(engine, Value(self));
  // A zero determinant means the transform has no inverse, so the matrix falls back to the
  // identity. Example: a 2, d 3, tx 4 gives det 6, a 0.5, d 1/3 and tx (0 - 3 * 4) / 6 = -2; the
  // original sends x -2 to 0, and the inverse sends 0 back to -2.
  const double det = m.a * m.d - m.b * m.c;
  if (det == 0) {
    Write(engine, self, Affine{});
    return Value();
  }
  Write(engine, self,
        {m.d / det, -m.b / det, -m.c / det, m.a / det, (m.c * m.ty - m.d * m.tx) / det,
         (m.b * m.tx - m.a * m.ty) / det});
  return Value();
}

Value MatrixRotate(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  const double angle = engine.ToNumber(args[0]);
  // The angle is in radians, as std::cos takes it. The rotation comes after the existing
  // transform. Example: at pi/2 the point (1, 0) maps to (0, 1).
  const Affine rotation{std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0, 0};
  Write(engine, self, Read(engine, Value(self)).Then(rotation));
  return Value();
}

Value MatrixScale(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  const Affine scale{engine.ToNumber(args[0]), 0, 0, engine.ToNumber(args[1]), 0, 0};
  // Scaling after the existing transform also scales its translation. Example: tx 10 with sx 2
  // becomes 20.
  Write(engine, self, Read(engine, Value(self)).Then(scale));
  return Value();
}

Value MatrixTranslate(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  Affine m = Read(engine, Value(self));
  // Adding to tx and ty directly gives the same result as concatenating a pure translation, and it
  // leaves a, b, c and d untouched.
  m.tx += engine.ToNumber(args[0]);
  m.ty += engine.ToNumber(args[1]);
  Write(engine, self, m);
  return Value();
}

// Scale, then rotate, then translate.
Affine Box(double sx, double sy, double angle, double tx, double ty) {
  const double cos = std::cos(angle), sin = std::sin(angle);
  // This is the scale matrix followed by the rotation, with the translation written in afterwards.
  // Example: angle 0 gives a = sx, d = sy and b = c = 0.
  return {cos * sx, sin * sy, -sin * sx, cos * sy, tx, ty};
}

double Optional(Engine& engine, const Args& args, std::size_t i) {
  // A missing trailing argument counts as 0, so createBox(2, 3) is a plain scale with no rotation
  // and no offset.
  return i < args.size() ? engine.ToNumber(args[i]) : 0.0;
}

Value MatrixCreateBox(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  Write(engine, self,
        Box(engine.ToNumber(args[0]), engine.ToNumber(args[1]), Optional(engine, args, 2),
            Optional(engine, args, 3), Optional(engine, args, 4)));
  return Value();
}

// The box a gradient of 1638.4 twips fills to width x height at (tx, ty).
Value MatrixCreateGradientBox(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  const double width = engine.ToNumber(args[0]), height = engine.ToNumber(args[1]);
  Write(engine, self,
        Box(width / 1638.4, height / 1638.4, Optional(engine, args, 2), Optional(engine, args, 3) + width / 2,
            Optional(engine, args, 4) + height / 2));
  return Value();
}

Value MatrixTransformPoint(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  const Affine m = Read(engine, Value(self));
  // x and y are read as numbers from any object. The argument is left unchanged, and the result is
  // a new Point.
  const double x = NumberMember(engine, args[0], "x"), y = NumberMember(engine, args[0], "y");
  return NewPoint(engine, Value(m.a * x + m.c * y + m.tx), Value(m.b * x + m.d * y + m.ty));
}

Value MatrixDeltaTransformPoint(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  const Affine m = Read(engine, Value(self));
  const double x = NumberMember(engine, args[0], "x"), y = NumberMember(engine, args[0], "y");
  // tx and ty are left out, so only the linear part applies; this suits directions and distances
  // rather than positions.
  return NewPoint(engine, Value(m.a * x + m.c * y), Value(m.b * x + m.d * y));
}

}  // namespace

void InstallMatrixClass(Engine& engine) {
  Object* proto = engine.NewObject();
  DefineMethods(engine, proto,
                {{"toString", MatrixToString},
                 {"clone", MatrixClone},
                 {"identity", MatrixIdentity},
                 {"concat", MatrixConcat},
                 {"invert", MatrixInvert},
                 {"rotate", MatrixRotate},
                 {"scale", MatrixScale},
                 {"translate", MatrixTranslate},
                 {"createBox", MatrixCreateBox},
                 {"createGradientBox", MatrixCreateGradientBox},
                 {"transformPoint", MatrixTransformPoint},
                 {"deltaTransformPoint", MatrixDeltaTransformPoint}});
  // The constructor is published under flash.geom, and PackageObject creates that package object
  // when it is missing.
  DefineClass(engine, PackageObject(engine, "flash.geom"), "Matrix", nullptr, MatrixConstruct, proto);
}

}  // namespace gleam::avm1

// flash.geom.Rectangle: a plain object with x, y, width and height, as scripts set them
// (any values); the derived edges and the methods read them as numbers.
#include <algorithm>
#include <cmath>

#include "player/avm1/conversions.h"
#include "player/avm1/core_library.h"
#include "player/avm1/geom_objects.h"
#include "player/avm1/native_class.h"

namespace gleam::avm1 {
namespace {

// Numeric snapshot of a rectangle's four members, with the far edges derived from it: x=10 and
// width=5 give right()=15. A NaN member makes its derived edge NaN too.
struct Box {
  double x, y, width, height;
  double right() const { return x + width; }
  double bottom() const { return y + height; }
};

// Reads x, y, width and height in that order, each through NumberMember. The methods can then work
// on numbers even though the object itself may hold any values a script stored.
Box ReadBox(Engine& engine, const Value& r) {
  return {NumberMember(engine, r, "x"), NumberMember(engine, r, "y"), NumberMember(engine, r, "width"),
          NumberMember(engine, r, "height")};
}

// Interns the member name on every call, then writes the value through the engine, so each store
// behaves like a script assignment.
void Set(Engine& engine, Object* self, std::string_view name, const Value& value) {
  engine.SetMember(self, engine.Intern(name), value);
}

// Stores the four Values exactly as given, without converting them. A string passed to the
// constructor therefore stays a string until something reads it as a number.
void SetBox(Engine& engine, Object* self, const Value& x, const Value& y, const Value& width,
            const Value& height) {
  Set(engine, self, "x", x);
  Set(engine, self, "y", y);
  Set(engine, self, "width", width);
  Set(engine, self, "height", height);
}

// Builds the result through NewGeomObject with the four numbers as constructor arguments. It goes
// through the same construction path as a script's new Rectangle.
Value NewRectangle(Engine& engine, const Box& b) {
  const Value args[4] = {b.x, b.y, b.width, b.height};
  return NewGeomObject(engine, "Rectangle", Args(args, 4));
}

// Math.min / Math.max: NaN when either is NaN.
double Min(double a, double b) {
  // std::min and std::max with a NaN argument return whichever operand comes first, so the
  // explicit check makes the result NaN no matter the order.
  return std::isnan(a) || std::isnan(b) ? NAN : std::min(a, b);
}
double Max(double a, double b) {
  return std::isnan(a) || std::isnan(b) ? NAN : std::max(a, b);
}

// A null self gets undefined and no members. With no arguments, all four members become 0;
// otherwise the first four arguments are stored raw, in order.
Value RectangleConstruct(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  if (args.empty())
    SetBox(engine, self, Value(0), Value(0), Value(0), Value(0));
  else
    SetBox(engine, self, args[0], args[1], args[2], args[3]);
  return Value();
}

// Each stored member is converted to text as it is, not as a number. For example, x=1, y=2,
// width=3, height=4 gives "(x=1, y=2, w=3, h=4)".
Value RectangleToString(Engine& engine, Object* self, const Args&) {
  if (self == nullptr) return Value();
  const Value me(self);
  const auto text = [&](std::string_view name) { return engine.ToUtf8(MemberOf(engine, me, name)); };
  return Value(engine.NewStringUtf8("(x=" + text("x") + ", y=" + text("y") + ", w=" + text("width") +
                                    ", h=" + text("height") + ")"));
}

// Copies the stored Values rather than their numbers, so the clone keeps the same types as the
// original.
Value RectangleClone(Engine& engine, Object* self, const Args&) {
  if (self == nullptr) return Value();
  const Value me(self);
  const Value args[4] = {MemberOf(engine, me, "x"), MemberOf(engine, me, "y"), MemberOf(engine, me, "width"),
                         MemberOf(engine, me, "height")};
  return NewGeomObject(engine, "Rectangle", Args(args, 4));
}

// Anything that isn't a Rectangle instance gives false. Otherwise the four members are compared
// pairwise with LooseEquals, and the first mismatch gives false.
Value RectangleEquals(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr || !IsGeomInstance(engine, args[0], "Rectangle")) return Value(false);
  const Value me(self);
  for (std::string_view name : {"x", "y", "width", "height"})
    if (!LooseEquals(engine, MemberOf(engine, me, name), MemberOf(engine, args[0], name)))
      return Value(false);
  return Value(true);
}

Value RectangleIsEmpty(Engine& engine, Object* self, const Args&) {
  if (self == nullptr) return Value();
  const Box b = ReadBox(engine, Value(self));
  // Written as !(w > 0) so that a NaN width or height counts as empty. Widths of 0, -1 and NaN all
  // give true.
  return Value(!(b.width > 0) || !(b.height > 0));
}

Value RectangleSetEmpty(Engine& engine, Object* self, const Args&) {
  // Resets the position as well as the size, so x and y also become 0.
  if (self != nullptr) SetBox(engine, self, Value(0), Value(0), Value(0), Value(0));
  return Value();
}

// contains and its kin answer undefined when a coordinate is not a number.
Value Contains(const Box& b, double x, double y) {
  // Without this check, the comparisons below would silently give false for NaN.
  if (std::isnan(x) || std::isnan(y)) return Value();
  // Half-open on the far edges: with x=0 and width=10, x=0 is inside but x=10 is not.
  return Value(x >= b.x && x < b.right() && y >= b.y && y < b.bottom());
}

Value RectangleContains(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  // Both coordinates go through ToNumber, so numeric strings work as coordinates.
  return Contains(ReadBox(engine, Value(self)), engine.ToNumber(args[0]), engine.ToNumber(args[1]));
}

Value RectangleContainsPoint(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  // Reads the point's x and y members as numbers; the argument only needs those members, not a
  // Point type.
  return Contains(ReadBox(engine, Value(self)), NumberMember(engine, args[0], "x"),
                  NumberMember(engine, args[0], "y"));
}

Value RectangleContainsRectangle(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  const Box b = ReadBox(engine, Value(self));
  const Box o = ReadBox(engine, args[0]);
  // Only the other rectangle's NaN members give undefined. A NaN in this one falls through to the
  // comparisons and gives false.
  if (std::isnan(o.x) || std::isnan(o.y) || std::isnan(o.width) || std::isnan(o.height)) return Value();
  // Closed on all edges, unlike contains: a rectangle contains an identical copy of itself.
  return Value(o.x >= b.x && o.y >= b.y && o.right() <= b.right() && o.bottom() <= b.bottom());
}

// Grows every side by dx and dy: x=10, width=20, dx=5 gives x=5, width=30. Negative amounts shrink
// it. All four members are written back as numbers.
void Inflate(Engine& engine, Object* self, double dx, double dy) {
  const Box b = ReadBox(engine, Value(self));
  SetBox(engine, self, Value(b.x - dx), Value(b.y - dy), Value(b.width + 2 * dx), Value(b.height + 2 * dy));
}

Value RectangleInflate(Engine& engine, Object* self, const Args& args) {
  if (self != nullptr) Inflate(engine, self, engine.ToNumber(args[0]), engine.ToNumber(args[1]));
  return Value();
}

Value RectangleInflatePoint(Engine& engine, Object* self, const Args& args) {
  if (self != nullptr)
    Inflate(engine, self, NumberMember(engine, args[0], "x"), NumberMember(engine, args[0], "y"));
  return Value();
}

// Only x and y change; width and height keep whatever Values they held.
void Offset(Engine& engine, Object* self, double dx, double dy) {
  const Value me(self);
  Set(engine, self, "x", Value(NumberMember(engine, me, "x") + dx));
  Set(engine, self, "y", Value(NumberMember(engine, me, "y") + dy));
}

Value RectangleOffset(Engine& engine, Object* self, const Args& args) {
  if (self != nullptr) Offset(engine, self, engine.ToNumber(args[0]), engine.ToNumber(args[1]));
  return Value();
}

Value RectangleOffsetPoint(Engine& engine, Object* self, const Args& args) {
  if (self != nullptr)
    Offset(engine, self, NumberMember(engine, args[0], "x"), NumberMember(engine, args[0], "y"));
  return Value();
}

// The overlap, or nothing (NaN edges overlap nothing).
bool Overlap(const Box& a, const Box& b, Box* out) {
  // The overlap's near edges are the larger of the two near edges, and its far edges are the
  // smaller of the two far edges.
  const double left = Max(a.x, b.x), top = Max(a.y, b.y);
  const double right = Min(a.right(), b.right()), bottom = Min(a.bottom(), b.bottom());
  // For a=(0,0,10,10) and b=(5,5,10,10), left=5, top=5, right=10, bottom=10, giving (5,5,5,5).
  // Edges that only touch (right == left) do not overlap, and any NaN fails both tests.
  if (!(right > left) || !(bottom > top)) return false;
  *out = {left, top, right - left, bottom - top};
  return true;
}

Value RectangleIntersection(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  Box overlap{0, 0, 0, 0};
  // Disjoint rectangles produce a new all-zero rectangle rather than undefined.
  if (!Overlap(ReadBox(engine, Value(self)), ReadBox(engine, args[0]), &overlap)) overlap = {0, 0, 0, 0};
  return NewRectangle(engine, overlap);
}

Value RectangleIntersects(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  Box overlap{};
  // Runs the same overlap test as intersection but keeps only its yes/no answer.
  return Value(Overlap(ReadBox(engine, Value(self)), ReadBox(engine, args[0]), &overlap));
}

Value RectangleUnion(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  const Box a = ReadBox(engine, Value(self));
  const Box b = ReadBox(engine, args[0]);
  // Both boxes count even when one has zero size. For a=(0,0,10,10) and b=(20,5,5,5), the result
  // is (0,0,25,10). Any NaN edge makes that part of the result NaN.
  const double left = Min(a.x, b.x), top = Min(a.y, b.y);
  return NewRectangle(engine,
                      {left, top, Max(a.right(), b.right()) - left, Max(a.bottom(), b.bottom()) - top});
}

// The edges: left and top are x and y as stored; moving an edge keeps the opposite one.
Value GetLeft(Engine& engine, Object* self, const Args&) {
  // Returns the stored value itself, whereas right and bottom are computed as numbers.
  return MemberOf(engine, Value(self), "x");
}
Value GetTop(Engine& engine, Object* self, const Args&) {
  return MemberOf(engine, Value(self), "y");
}
Value GetRight(Engine& engine, Object* self, const Args&) {
  // Computed as x + width after number conversion, so stored strings are added numerically.
  return Value(ReadBox(engine, Value(self)).right());
}
Value GetBottom(Engine& engine, Object* self, const Args&) {
  return Value(ReadBox(engine, Value(self)).bottom());
}

Value SetLeft(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  const Box b = ReadBox(engine, Value(self));
  // Width is worked out from the old right edge before x changes; setting x first would move the
  // right edge too. With x=10 and width=20, left=15 gives width=15 and x=15.
  Set(engine, self, "width", Value(b.right() - engine.ToNumber(args[0])));
  // The new x is stored as the script passed it, and only width is converted.
  Set(engine, self, "x", args[0]);
  return Value();
}

Value SetTop(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  const Box b = ReadBox(engine, Value(self));
  // Same order as left: height is computed from the old bottom before y is replaced.
  Set(engine, self, "height", Value(b.bottom() - engine.ToNumber(args[0])));
  Set(engine, self, "y", args[0]);
  return Value();
}

Value SetRight(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  // Only width changes and x stays put: with x=10, right=25 gives width=15.
  Set(engine, self, "width", Value(engine.ToNumber(args[0]) - NumberMember(engine, Value(self), "x")));
  return Value();
}

Value SetBottom(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  Set(engine, self, "height", Value(engine.ToNumber(args[0]) - NumberMember(engine, Value(self), "y")));
  return Value();
}

Value GetTopLeft(Engine& engine, Object* self, const Args&) {
  // The Point is built from the raw stored x and y, not from converted numbers.
  return NewPoint(engine, MemberOf(engine, Value(self), "x"), MemberOf(engine, Value(self), "y"));
}

Value SetTopLeft(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  // The box is read before any write, so both new sizes are measured from the original right and
  // bottom edges.
  const Box b = ReadBox(engine, Value(self));
  const Value x = MemberOf(engine, args[0], "x"), y = MemberOf(engine, args[0], "y");
  Set(engine, self, "width", Value(b.right() - engine.ToNumber(x)));
  Set(engine, self, "height", Value(b.bottom() - engine.ToNumber(y)));
  Set(engine, self, "x", x);
  Set(engine, self, "y", y);
  return Value();
}

Value GetBottomRight(Engine& engine, Object* self, const Args&) {
  const Box b = ReadBox(engine, Value(self));
  return NewPoint(engine, Value(b.right()), Value(b.bottom()));
}

Value SetBottomRight(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  const Box b = ReadBox(engine, Value(self));
  // Position is kept; the far corner (40,30) on a rectangle at (10,10) gives width 30 and height
  // 20.
  Set(engine, self, "width", Value(NumberMember(engine, args[0], "x") - b.x));
  Set(engine, self, "height", Value(NumberMember(engine, args[0], "y") - b.y));
  return Value();
}

Value GetSize(Engine& engine, Object* self, const Args&) {
  // A Point whose x and y are the raw width and height.
  return NewPoint(engine, MemberOf(engine, Value(self), "width"), MemberOf(engine, Value(self), "height"));
}

Value SetSize(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  // The point's x and y are stored unconverted as width and height; the position does not change.
  Set(engine, self, "width", MemberOf(engine, args[0], "x"));
  Set(engine, self, "height", MemberOf(engine, args[0], "y"));
  return Value();
}

}  // namespace

void InstallRectangleClass(Engine& engine) {
  Object* proto = engine.NewObject();
  // Methods and accessors go on the shared prototype, so every instance computes its derived edges
  // from its own members.
  DefineMethods(engine, proto,
                {{"toString", RectangleToString},
                 {"clone", RectangleClone},
                 {"equals", RectangleEquals},
                 {"isEmpty", RectangleIsEmpty},
                 {"setEmpty", RectangleSetEmpty},
                 {"contains", RectangleContains},
                 {"containsPoint", RectangleContainsPoint},
                 {"containsRectangle", RectangleContainsRectangle},
                 {"inflate", RectangleInflate},
                 {"inflatePoint", RectangleInflatePoint},
                 {"offset", RectangleOffset},
                 {"offsetPoint", RectangleOffsetPoint},
                 {"intersection", RectangleIntersection},
                 {"intersects", RectangleIntersects},
                 {"union", RectangleUnion}});
  DefineAccessor(engine, proto, "left", GetLeft, SetLeft);
  DefineAccessor(engine, proto, "top", GetTop, SetTop);
  DefineAccessor(engine, proto, "right", GetRight, SetRight);
  DefineAccessor(engine, proto, "bottom", GetBottom, SetBottom);
  DefineAccessor(engine, proto, "topLeft", GetTopLeft, SetTopLeft);
  DefineAccessor(engine, proto, "bottomRight", GetBottomRight, SetBottomRight);
  DefineAccessor(engine, proto, "size", GetSize, SetSize);
  // Registers the class as Rectangle inside the flash.geom package object, using the prototype
  // built above.
  DefineClass(engine, PackageObject(engine, "flash.geom"), "Rectangle", nullptr, RectangleConstruct, proto);
}

}  // namespace gleam::avm1

// flash.geom's Point and Rectangle.
#include "player/avm2/geom.h"

#include <algorithm>
#include <cmath>

namespace gleam::avm2 {
namespace {

// Coordinates are held natively rather than as dynamic properties, and the x and y accessors read
// these fields.
class PointObject : public Object {
 public:
  PointObject() : Object(ObjectKind::kPlain) {}
  double x = 0, y = 0;
};

// x and y give the top-left corner. right, bottom and the corner points are derived from these
// four fields on each read.
class RectangleObject : public Object {
 public:
  RectangleObject() : Object(ObjectKind::kPlain) {}
  double x = 0, y = 0, width = 0, height = 0;
};

// Point and its subclasses allocate a PointObject, which ThisPoint requires.
Object* AllocPoint(VM& vm, ClassObject*) {
  return vm.heap().Make<PointObject>();
}

Object* AllocRectangle(VM& vm, ClassObject*) {
  return vm.heap().Make<RectangleObject>();
}

// Casts self to the native type. Otherwise it raises TypeError 1034, naming the receiver's class
// and `class_name`.
template <typename T>
T* This(VM& vm, const Value& self, const char16_t* class_name) {
  T* object = self.IsObject() ? dynamic_cast<T*>(self.object) : nullptr;
  if (!object) vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(self), class_name});
  return object;
}

PointObject* ThisPoint(VM& vm, const Value& self) {
  return This<PointObject>(vm, self, u"flash.geom.Point");
}

RectangleObject* ThisRect(VM& vm, const Value& self) {
  return This<RectangleObject>(vm, self, u"flash.geom.Rectangle");
}

// A missing argument counts as 0, so new Point() is (0, 0) and offset(5) leaves y unchanged.
double Number(VM& vm, Args args, std::size_t i) {
  return i < args.size() ? vm.ToNumber(args[i]) : 0;
}

// A point or rectangle argument read through its public properties (subclasses included);
// TypeError 2007 for null.
void PointArgument(VM& vm, const Value& value, double* x, double* y) {
  // Any object with x and y works, because the values are read by property lookup, so getters a
  // script overrides are honoured.
  if (value.IsNullish()) vm.ThrowError(ErrorType::kTypeError, 2007, {u"point"});
  *x = vm.ToNumber(vm.GetPublic(value, u"x"));
  *y = vm.ToNumber(vm.GetPublic(value, u"y"));
}

// The error always names toIntersect, whichever Rectangle method was called.
Box RectArgument(VM& vm, const Value& value) {
  if (value.IsNullish()) vm.ThrowError(ErrorType::kTypeError, 2007, {u"toIntersect"});
  return {vm.ToNumber(vm.GetPublic(value, u"x")), vm.ToNumber(vm.GetPublic(value, u"y")),
          vm.ToNumber(vm.GetPublic(value, u"width")), vm.ToNumber(vm.GetPublic(value, u"height"))};
}

std::u16string Text(double n) {
  return NumberToString(n);
}

// --- Point ---

void PointCtor(VM& vm, Object* instance, Args args) {
  auto* point = static_cast<PointObject*>(instance);
  point->x = Number(vm, args, 0);
  point->y = Number(vm, args, 1);
}

Value PointX(VM& vm, Value self, Args) {
  return Value::Numeric(ThisPoint(vm, self)->x);
}
Value SetPointX(VM& vm, Value self, Args args) {
  ThisPoint(vm, self)->x = Number(vm, args, 0);
  return Value();
}
Value PointY(VM& vm, Value self, Args) {
  return Value::Numeric(ThisPoint(vm, self)->y);
}
Value SetPointY(VM& vm, Value self, Args args) {
  ThisPoint(vm, self)->y = Number(vm, args, 0);
  return Value();
}
Value PointLength(VM& vm, Value self, Args) {
  const PointObject* p = ThisPoint(vm, self);
  // hypot of (3, 4) gives 5.
  return Value::Numeric(std::hypot(p->x, p->y));
}

// Returns a new Point and leaves both operands unchanged.
Value PointAdd(VM& vm, Value self, Args args) {
  const PointObject* p = ThisPoint(vm, self);
  double x, y;
  PointArgument(vm, Arg(args, 0), &x, &y);
  return MakePoint(vm, p->x + x, p->y + y);
}
Value PointSubtract(VM& vm, Value self, Args args) {
  const PointObject* p = ThisPoint(vm, self);
  double x, y;
  PointArgument(vm, Arg(args, 0), &x, &y);
  return MakePoint(vm, p->x - x, p->y - y);
}
Value PointClone(VM& vm, Value self, Args) {
  const PointObject* p = ThisPoint(vm, self);
  return MakePoint(vm, p->x, p->y);
}
Value PointEquals(VM& vm, Value self, Args args) {
  const PointObject* p = ThisPoint(vm, self);
  double x, y;
  PointArgument(vm, Arg(args, 0), &x, &y);
  // An exact comparison, so a NaN coordinate never compares equal.
  return Value::Bool(p->x == x && p->y == y);
}
// Rescales the point to the given length. For (3, 4) with normalize(10), the length is 5 and the
// scale is 2, giving (6, 8). A zero-length point is left as it is, and a missing argument gives
// (0, 0).
Value PointNormalize(VM& vm, Value self, Args args) {
  PointObject* p = ThisPoint(vm, self);
  const double length = std::hypot(p->x, p->y);
  if (length > 0) {
    const double scale = Number(vm, args, 0) / length;
    p->x *= scale;
    p->y *= scale;
  }
  return Value();
}
Value PointOffset(VM& vm, Value self, Args args) {
  PointObject* p = ThisPoint(vm, self);
  p->x += Number(vm, args, 0);
  p->y += Number(vm, args, 1);
  return Value();
}
Value PointSetTo(VM& vm, Value self, Args args) {
  PointObject* p = ThisPoint(vm, self);
  p->x = Number(vm, args, 0);
  p->y = Number(vm, args, 1);
  return Value();
}
Value PointCopyFrom(VM& vm, Value self, Args args) {
  PointObject* p = ThisPoint(vm, self);
  // The argument's values are written straight into this point's fields.
  PointArgument(vm, Arg(args, 0), &p->x, &p->y);
  return Value();
}
Value PointToString(VM& vm, Value self, Args) {
  const PointObject* p = ThisPoint(vm, self);
  // A point at x 1 and y 2 gives "(x=1, y=2)".
  return vm.Str(u"(x=" + Text(p->x) + u", y=" + Text(p->y) + u")");
}
Value PointDistance(VM& vm, Value, Args args) {
  double x1, y1, x2, y2;
  PointArgument(vm, Arg(args, 0), &x1, &y1);
  PointArgument(vm, Arg(args, 1), &x2, &y2);
  return Value::Numeric(std::hypot(x2 - x1, y2 - y1));
}
Value PointInterpolate(VM& vm, Value, Args args) {
  double x1, y1, x2, y2;
  PointArgument(vm, Arg(args, 0), &x1, &y1);
  PointArgument(vm, Arg(args, 1), &x2, &y2);
  const double f = Number(vm, args, 2);
  return MakePoint(vm, x2 + f * (x1 - x2), y2 + f * (y1 - y2));
}
// The angle is in radians and goes to std::cos and std::sin directly.
Value PointPolar(VM& vm, Value, Args args) {
  const double length = Number(vm, args, 0), angle = Number(vm, args, 1);
  return MakePoint(vm, length * std::cos(angle), length * std::sin(angle));
}

// --- Rectangle ---

void RectangleCtor(VM& vm, Object* instance, Args args) {
  // Also reused by setTo, so missing arguments reset fields to 0 there too.
  auto* r = static_cast<RectangleObject*>(instance);
  r->x = Number(vm, args, 0);
  r->y = Number(vm, args, 1);
  r->width = Number(vm, args, 2);
  r->height = Number(vm, args, 3);
}

// Generates a getter and a setter for one stored field. The setter reads a missing argument as 0.
#define GLEAM_RECT_FIELD(NAME, FIELD)                 \
  Value Get##NAME(VM& vm, Value self, Args) {         \
    return Value::Numeric(ThisRect(vm, self)->FIELD); \
  }                                                   \
  Value Set##NAME(VM& vm, Value self, Args args) {    \
    ThisRect(vm, self)->FIELD = Number(vm, args, 0);  \
    return Value();                                   \
  }
GLEAM_RECT_FIELD(X, x)
GLEAM_RECT_FIELD(Y, y)
GLEAM_RECT_FIELD(Width, width)
GLEAM_RECT_FIELD(Height, height)
#undef GLEAM_RECT_FIELD

Value GetRight(VM& vm, Value self, Args) {
  const RectangleObject* r = ThisRect(vm, self);
  return Value::Numeric(r->x + r->width);
}
// Keeps x and changes width. With x 10, setting right to 50 gives width 40.
Value SetRight(VM& vm, Value self, Args args) {
  RectangleObject* r = ThisRect(vm, self);
  r->width = Number(vm, args, 0) - r->x;
  return Value();
}
Value GetBottom(VM& vm, Value self, Args) {
  const RectangleObject* r = ThisRect(vm, self);
  return Value::Numeric(r->y + r->height);
}
Value SetBottom(VM& vm, Value self, Args args) {
  RectangleObject* r = ThisRect(vm, self);
  r->height = Number(vm, args, 0) - r->y;
  return Value();
}
// Moving the left or top edge keeps the opposite edge.
Value SetLeft(VM& vm, Value self, Args args) {
  RectangleObject* r = ThisRect(vm, self);
  const double left = Number(vm, args, 0);
  // With x 10 and width 40, so right is 50, setting left to 20 gives width 30 while right stays
  // 50.
  r->width -= left - r->x;
  r->x = left;
  return Value();
}
Value SetTop(VM& vm, Value self, Args args) {
  RectangleObject* r = ThisRect(vm, self);
  const double top = Number(vm, args, 0);
  r->height -= top - r->y;
  r->y = top;
  return Value();
}
Value GetTopLeft(VM& vm, Value self, Args) {
  const RectangleObject* r = ThisRect(vm, self);
  return MakePoint(vm, r->x, r->y);
}
// Moves the top-left corner and keeps the bottom-right corner fixed.
Value SetTopLeft(VM& vm, Value self, Args args) {
  RectangleObject* r = ThisRect(vm, self);
  double x, y;
  PointArgument(vm, Arg(args, 0), &x, &y);
  r->width -= x - r->x;
  r->height -= y - r->y;
  r->x = x;
  r->y = y;
  return Value();
}
Value GetBottomRight(VM& vm, Value self, Args) {
  const RectangleObject* r = ThisRect(vm, self);
  return MakePoint(vm, r->x + r->width, r->y + r->height);
}
// Moves only the bottom-right corner, and x and y stay as they were.
Value SetBottomRight(VM& vm, Value self, Args args) {
  RectangleObject* r = ThisRect(vm, self);
  double x, y;
  PointArgument(vm, Arg(args, 0), &x, &y);
  r->width = x - r->x;
  r->height = y - r->y;
  return Value();
}
Value GetSize(VM& vm, Value self, Args) {
  const RectangleObject* r = ThisRect(vm, self);
  return MakePoint(vm, r->width, r->height);
}
Value SetSize(VM& vm, Value self, Args args) {
  RectangleObject* r = ThisRect(vm, self);
  // The point's x and y become width and height directly.
  PointArgument(vm, Arg(args, 0), &r->width, &r->height);
  return Value();
}

Box BoxOf(const RectangleObject* r) {
  return {r->x, r->y, r->width, r->height};
}

// Written as a negation, so zero, negative and NaN sizes all count as empty.
bool IsEmpty(const Box& b) {
  return !(b.width > 0) || !(b.height > 0);
}

Value RectClone(VM& vm, Value self, Args) {
  const RectangleObject* r = ThisRect(vm, self);
  return MakeRectangle(vm, BoxOf(r));
}
Value RectIsEmpty(VM& vm, Value self, Args) {
  return Value::Bool(IsEmpty(BoxOf(ThisRect(vm, self))));
}
Value RectSetEmpty(VM& vm, Value self, Args) {
  RectangleObject* r = ThisRect(vm, self);
  r->x = r->y = r->width = r->height = 0;
  return Value();
}
Value RectSetTo(VM& vm, Value self, Args args) {
  // Passes the arguments through RectangleCtor on this object, with no new instance made.
  RectangleCtor(vm, ThisRect(vm, self), args);
  return Value();
}
Value RectCopyFrom(VM& vm, Value self, Args args) {
  RectangleObject* r = ThisRect(vm, self);
  const Box b = RectArgument(vm, Arg(args, 0));
  r->x = b.x;
  r->y = b.y;
  r->width = b.width;
  r->height = b.height;
  return Value();
}
Value RectContains(VM& vm, Value self, Args args) {
  const RectangleObject* r = ThisRect(vm, self);
  const double x = Number(vm, args, 0), y = Number(vm, args, 1);
  // Half-open, so the left and top edges are inside and the right and bottom edges are not.
  // (0,0,10,10) gives false for contains(10, 5).
  return Value::Bool(x >= r->x && y >= r->y && x < r->x + r->width && y < r->y + r->height);
}
Value RectContainsPoint(VM& vm, Value self, Args args) {
  double x, y;
  PointArgument(vm, Arg(args, 0), &x, &y);
  // The point's coordinates are repacked as the two numbers that RectContains reads.
  const Value xy[] = {Value::Numeric(x), Value::Numeric(y)};
  return RectContains(vm, self, xy);
}
Value RectContainsRect(VM& vm, Value self, Args args) {
  const Box a = BoxOf(ThisRect(vm, self));
  const Box b = RectArgument(vm, Arg(args, 0));
  // An empty rectangle is never contained. For a non-empty one, the edges may coincide.
  if (IsEmpty(b)) return Value::Bool(false);
  return Value::Bool(b.x >= a.x && b.y >= a.y && b.x + b.width <= a.x + a.width &&
                     b.y + b.height <= a.y + a.height);
}
Value RectEquals(VM& vm, Value self, Args args) {
  const Box a = BoxOf(ThisRect(vm, self));
  const Box b = RectArgument(vm, Arg(args, 0));
  return Value::Bool(a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height);
}
// Grows each side by dx and dy. (10,10,20,20) with inflate(5,5) becomes (5,5,30,30), and negative
// values shrink it.
Value RectInflate(VM& vm, Value self, Args args) {
  RectangleObject* r = ThisRect(vm, self);
  const double dx = Number(vm, args, 0), dy = Number(vm, args, 1);
  r->x -= dx;
  r->y -= dy;
  r->width += 2 * dx;
  r->height += 2 * dy;
  return Value();
}
Value RectInflatePoint(VM& vm, Value self, Args args) {
  double x, y;
  PointArgument(vm, Arg(args, 0), &x, &y);
  const Value xy[] = {Value::Numeric(x), Value::Numeric(y)};
  return RectInflate(vm, self, xy);
}
Value RectOffset(VM& vm, Value self, Args args) {
  RectangleObject* r = ThisRect(vm, self);
  r->x += Number(vm, args, 0);
  r->y += Number(vm, args, 1);
  return Value();
}
Value RectOffsetPoint(VM& vm, Value self, Args args) {
  double x, y;
  PointArgument(vm, Arg(args, 0), &x, &y);
  const Value xy[] = {Value::Numeric(x), Value::Numeric(y)};
  return RectOffset(vm, self, xy);
}
// An empty input, or rectangles that only touch or do not meet, give an empty box. (0,0,10,10)
// with (5,5,10,10) gives (5,5,5,5).
Box Intersection(const Box& a, const Box& b) {
  if (IsEmpty(a) || IsEmpty(b)) return {};
  const double left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const double right = std::min(a.x + a.width, b.x + b.width),
               bottom = std::min(a.y + a.height, b.y + b.height);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}
Value RectIntersection(VM& vm, Value self, Args args) {
  return MakeRectangle(vm, Intersection(BoxOf(ThisRect(vm, self)), RectArgument(vm, Arg(args, 0))));
}
Value RectIntersects(VM& vm, Value self, Args args) {
  // True only when the overlap has positive width and height, so rectangles that only touch do not
  // intersect.
  return Value::Bool(!IsEmpty(Intersection(BoxOf(ThisRect(vm, self)), RectArgument(vm, Arg(args, 0)))));
}
// An empty side is ignored and the other is copied. (0,0,10,10) with (5,5,10,10) gives
// (0,0,15,15).
Value RectUnion(VM& vm, Value self, Args args) {
  const Box a = BoxOf(ThisRect(vm, self));
  const Box b = RectArgument(vm, Arg(args, 0));
  if (IsEmpty(a)) return MakeRectangle(vm, b);
  if (IsEmpty(b)) return MakeRectangle(vm, a);
  const double left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const double right = std::max(a.x + a.width, b.x + b.width),
               bottom = std::max(a.y + a.height, b.y + b.height);
  return MakeRectangle(vm, {left, top, right - left, bottom - top});
}
Value RectToString(VM& vm, Value self, Args) {
  const RectangleObject* r = ThisRect(vm, self);
  // The result has the form "(x=0, y=0, w=10, h=10)".
  return vm.Str(u"(x=" + Text(r->x) + u", y=" + Text(r->y) + u", w=" + Text(r->width) + u", h=" +
                Text(r->height) + u")");
}

}  // namespace

// Builds through the class so PointCtor runs. The result is a base Point even when the receiver
// was a subclass.
Value MakePoint(VM& vm, double x, double y) {
  const Value args[] = {Value::Numeric(x), Value::Numeric(y)};
  return Value::Obj(vm.ConstructClass(vm.FindClass(u"flash.geom.Point"), args));
}

// Builds through the Rectangle class and its constructor, the same way as MakePoint.
Value MakeRectangle(VM& vm, const Box& box) {
  const Value args[] = {Value::Numeric(box.x), Value::Numeric(box.y), Value::Numeric(box.width),
                        Value::Numeric(box.height)};
  return Value::Obj(vm.ConstructClass(vm.FindClass(u"flash.geom.Rectangle"), args));
}

// Has the same null check and property reads as Point arguments, including TypeError 2007 naming
// point.
void ReadPoint(VM& vm, const Value& point, double* x, double* y) {
  PointArgument(vm, point, x, y);
}

void InstallGeomClasses(VM& vm) {
  ClassObject* point = vm.DefineClass(u"flash.geom", u"Point", vm.object_class, AllocPoint);
  point->native_ctor = PointCtor;
  vm.DefineAccessor(point, u"x", PointX, SetPointX);
  vm.DefineAccessor(point, u"y", PointY, SetPointY);
  vm.DefineAccessor(point, u"length", PointLength, nullptr);
  vm.DefineProtoMethod(point, u"add", PointAdd, 1);
  vm.DefineProtoMethod(point, u"subtract", PointSubtract, 1);
  vm.DefineProtoMethod(point, u"clone", PointClone, 0);
  vm.DefineProtoMethod(point, u"equals", PointEquals, 1);
  vm.DefineProtoMethod(point, u"normalize", PointNormalize, 1);
  vm.DefineProtoMethod(point, u"offset", PointOffset, 2);
  vm.DefineProtoMethod(point, u"setTo", PointSetTo, 2);
  vm.DefineProtoMethod(point, u"copyFrom", PointCopyFrom, 1);
  vm.DefineProtoMethod(point, u"toString", PointToString, 0);
  // distance, interpolate and polar are static methods, so they ignore self.
  vm.DefineMethod(point, u"distance", PointDistance, 2);
  vm.DefineMethod(point, u"interpolate", PointInterpolate, 3);
  vm.DefineMethod(point, u"polar", PointPolar, 2);

  ClassObject* rect = vm.DefineClass(u"flash.geom", u"Rectangle", vm.object_class, AllocRectangle);
  rect->native_ctor = RectangleCtor;
  vm.DefineAccessor(rect, u"x", GetX, SetX);
  vm.DefineAccessor(rect, u"y", GetY, SetY);
  vm.DefineAccessor(rect, u"width", GetWidth, SetWidth);
  vm.DefineAccessor(rect, u"height", GetHeight, SetHeight);
  // left and top share the x and y getters but use setters that keep the opposite edge.
  vm.DefineAccessor(rect, u"left", GetX, SetLeft);
  vm.DefineAccessor(rect, u"top", GetY, SetTop);
  vm.DefineAccessor(rect, u"right", GetRight, SetRight);
  vm.DefineAccessor(rect, u"bottom", GetBottom, SetBottom);
  vm.DefineAccessor(rect, u"topLeft", GetTopLeft, SetTopLeft);
  vm.DefineAccessor(rect, u"bottomRight", GetBottomRight, SetBottomRight);
  vm.DefineAccessor(rect, u"size", GetSize, SetSize);
  vm.DefineProtoMethod(rect, u"clone", RectClone, 0);
  vm.DefineProtoMethod(rect, u"isEmpty", RectIsEmpty, 0);
  vm.DefineProtoMethod(rect, u"setEmpty", RectSetEmpty, 0);
  vm.DefineProtoMethod(rect, u"setTo", RectSetTo, 4);
  vm.DefineProtoMethod(rect, u"copyFrom", RectCopyFrom, 1);
  vm.DefineProtoMethod(rect, u"contains", RectContains, 2);
  vm.DefineProtoMethod(rect, u"containsPoint", RectContainsPoint, 1);
  vm.DefineProtoMethod(rect, u"containsRect", RectContainsRect, 1);
  vm.DefineProtoMethod(rect, u"equals", RectEquals, 1);
  vm.DefineProtoMethod(rect, u"inflate", RectInflate, 2);
  vm.DefineProtoMethod(rect, u"inflatePoint", RectInflatePoint, 1);
  vm.DefineProtoMethod(rect, u"offset", RectOffset, 2);
  vm.DefineProtoMethod(rect, u"offsetPoint", RectOffsetPoint, 1);
  vm.DefineProtoMethod(rect, u"intersection", RectIntersection, 1);
  vm.DefineProtoMethod(rect, u"intersects", RectIntersects, 1);
  vm.DefineProtoMethod(rect, u"union", RectUnion, 1);
  vm.DefineProtoMethod(rect, u"toString", RectToString, 0);
}

}  // namespace gleam::avm2

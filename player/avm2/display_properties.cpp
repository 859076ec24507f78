// DisplayObject's properties and geometry methods: they read and write the stage object
// behind the node (its matrix, colour transform and visibility), so that what scripts set is
// what the renderer draws. A node without a stage object keeps the values itself.
#include <cmath>
#include <numbers>

#include "player/avm2/display.h"
#include "player/avm2/geom.h"
#include "player/display_bounds.h"
#include "player/stage.h"
#include "player/transform_parts.h"

namespace gleam::avm2 {
namespace {

// Degrees in (-180, 180].
double Degrees(double d) {
  // fmod keeps the sign of d, so the result lies in (-360, 360), and the two steps below fold it
  // into (-180, 180]. For example, 540 becomes 180, -540 becomes -180 and then 180, and 270
  // becomes -90. NaN passes through unchanged, and an infinity becomes NaN.
  d = std::fmod(d, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d <= -180.0) d += 360.0;
  return d;
}

// Positions are whole twips.
double Twips(double pixels) {
  // Truncates toward zero: 1.23 px is 24.6 twips, which becomes 24 (1.2 px), and -1.23 px becomes
  // -24.
  const double twips = std::trunc(pixels * 20.0);
  // The negated range test also catches NaN, so NaN and anything outside int32 both become
  // -2147483648.
  if (!(twips >= -2147483648.0 && twips <= 2147483647.0)) return -2147483648.0;
  return twips;
}

// The object a script changes: from now on the timeline no longer moves it.
player::DisplayObject* Changed(VM& vm, DisplayNode* node) {
  // Every setter that calls this sets the flag before checking its value, so the flag stays set
  // even when the value is then ignored.
  player::DisplayObject* object = StageObjectOf(vm, node);
  if (object) object->transformed_by_script = true;
  return object;
}

double NumberArg(VM& vm, Args args) {
  return vm.ToNumber(Arg(args, 0));
}

// x and y: the matrix's translation in whole twips.
Value GetPosition(VM& vm, const Value& self, double player::Matrix::*axis, double DisplayNode::*field) {
  DisplayNode* node = Node(vm, self);
  const player::DisplayObject* object = StageObjectOf(vm, node);
  return Value::Numeric(object ? object->matrix.*axis / 20.0 : node->*field);
}

Value SetPosition(VM& vm, const Value& self, Args args, double player::Matrix::*axis,
                  double DisplayNode::*field) {
  DisplayNode* node = Node(vm, self);
  const double n = NumberArg(vm, args);
  if (player::DisplayObject* object = Changed(vm, node)) {
    // Only NaN is skipped here. An infinity still goes through Twips and lands at -2147483648.
    if (std::isnan(n)) return Value();
    object->matrix.*axis = Twips(n);
    // When a decomposed transform is cached, its copy of the matrix is updated too, so it does not
    // keep the old translation.
    if (object->transform_parts) object->transform_parts->matrix = object->matrix;
  } else {
    // Without a stage object, the raw number is kept, NaN included, with no rounding to twips.
    node->*field = n;
  }
  return Value();
}

Value GetX(VM& vm, Value self, Args) {
  return GetPosition(vm, self, &player::Matrix::tx, &DisplayNode::x);
}
Value SetX(VM& vm, Value self, Args args) {
  return SetPosition(vm, self, args, &player::Matrix::tx, &DisplayNode::x);
}
Value GetY(VM& vm, Value self, Args) {
  return GetPosition(vm, self, &player::Matrix::ty, &DisplayNode::y);
}
Value SetY(VM& vm, Value self, Args args) {
  return SetPosition(vm, self, args, &player::Matrix::ty, &DisplayNode::y);
}

// Selects which decomposed component GetPart and SetPart read or write, so that scaleX, scaleY and
// rotation share one body.
enum class Part { kScaleX, kScaleY, kRotation };

Value GetPart(VM& vm, const Value& self, Part part) {
  DisplayNode* node = Node(vm, self);
  player::DisplayObject* object = StageObjectOf(vm, node);
  if (!object)
    return Value::Numeric(part == Part::kScaleX   ? node->scale_x
                          : part == Part::kScaleY ? node->scale_y
                                                  : node->rotation);
  // The parts hold scales as percentages, so an x_scale of 150 reads as 1.5. Rotation is folded by
  // Degrees.
  const player::TransformParts& parts = player::PartsOf(*object);
  switch (part) {
    case Part::kScaleX: return Value::Numeric(parts.x_scale / 100.0);
    case Part::kScaleY: return Value::Numeric(parts.y_scale / 100.0);
    case Part::kRotation: return Value::Numeric(Degrees(parts.rotation));
  }
  // Reached only for a value outside the three enumerators.
  return Value();
}

Value SetPart(VM& vm, const Value& self, Args args, Part part) {
  DisplayNode* node = Node(vm, self);
  const double n = NumberArg(vm, args);
  player::DisplayObject* object = Changed(vm, node);
  if (!object) {
    (part == Part::kScaleX ? node->scale_x : part == Part::kScaleY ? node->scale_y : node->rotation) = n;
    return Value();
  }
  // NaN and infinities are ignored. The object has already been flagged as script-transformed by
  // Changed above.
  if (!std::isfinite(n)) return Value();
  // Edits a copy of all three parts and hands it back through ComposeParts, so the two components
  // not being set keep the values PartsOf reported.
  player::TransformParts parts = player::PartsOf(*object);
  switch (part) {
    case Part::kScaleX: parts.x_scale = n * 100.0; break;
    case Part::kScaleY: parts.y_scale = n * 100.0; break;
    case Part::kRotation: parts.rotation = Degrees(n); break;
  }
  player::ComposeParts(*object, parts);
  return Value();
}

Value GetScaleX(VM& vm, Value self, Args) {
  return GetPart(vm, self, Part::kScaleX);
}
Value SetScaleX(VM& vm, Value self, Args args) {
  return SetPart(vm, self, args, Part::kScaleX);
}
Value GetScaleY(VM& vm, Value self, Args) {
  return GetPart(vm, self, Part::kScaleY);
}
Value SetScaleY(VM& vm, Value self, Args args) {
  return SetPart(vm, self, args, Part::kScaleY);
}
Value GetRotation(VM& vm, Value self, Args) {
  return GetPart(vm, self, Part::kRotation);
}
Value SetRotation(VM& vm, Value self, Args args) {
  return SetPart(vm, self, args, Part::kRotation);
}

Value GetAlpha(VM& vm, Value self, Args) {
  DisplayNode* node = Node(vm, self);
  const player::DisplayObject* object = StageObjectOf(vm, node);
  // With a stage object, alpha is the colour transform's multiplier as stored, so it reads back
  // already rounded to 1/256.
  return Value::Numeric(object ? static_cast<double>(object->cxform.mult_a) : node->alpha);
}
Value SetAlpha(VM& vm, Value self, Args args) {
  DisplayNode* node = Node(vm, self);
  const double n = NumberArg(vm, args);
  if (player::DisplayObject* object = Changed(vm, node)) {
    // Colour transforms hold 8.8 fixed-point factors.
    const auto fixed = static_cast<std::int16_t>(DoubleToInt32(n * 256.0) & 0xFFFF);
    object->cxform.mult_a = static_cast<float>(fixed) / 256.f;
  } else {
    node->alpha = n;
  }
  return Value();
}

Value GetVisible(VM& vm, Value self, Args) {
  DisplayNode* node = Node(vm, self);
  const player::DisplayObject* object = StageObjectOf(vm, node);
  return Value::Bool(object ? object->visible : node->visible);
}
Value SetVisible(VM& vm, Value self, Args args) {
  DisplayNode* node = Node(vm, self);
  // Visibility is kept on the node and copied to the stage object. It does not go through Changed,
  // so setting it leaves transformed_by_script alone.
  node->visible = vm.ToBoolean(Arg(args, 0));
  if (player::DisplayObject* object = StageObjectOf(vm, node)) object->visible = node->visible;
  return Value();
}

Value GetName(VM& vm, Value self, Args) {
  DisplayNode* node = Node(vm, self);
  return node->name ? Value::Str(node->name) : Value::Null();
}
Value SetName(VM& vm, Value self, Args args) {
  DisplayNode* node = Node(vm, self);
  player::DisplayObject* object = StageObjectOf(vm, node);
  // Objects placed from the timeline (placed_frame ≥ 0) and not by a script raise Error 2078. The
  // check runs before the argument is converted.
  if (object && object->placed_frame >= 0 && !object->placed_by_script)
    vm.ThrowError(ErrorType::kError, 2078);
  node->name = vm.ToString(Arg(args, 0));
  // The stage object keeps a UTF-8 copy of the same name.
  if (object) object->name = Utf16ToUtf8(node->name->text());
  return Value();
}

// --- size and geometry ---

// The box of the object's content in its parent's space, in twips.
player::BoundsBox ParentBounds(const player::DisplayObject& object) {
  // Passing the object's own matrix maps its content into the parent's space, so rotation and
  // scale widen the box.
  return player::ContentBounds(object, object.matrix);
}

Value GetSize(VM& vm, const Value& self, bool width) {
  const player::DisplayObject* object = StageObjectOf(vm, Node(vm, self));
  // With no stage object, or with empty content, the size is the integer 0, not a Number.
  if (!object) return Value::Int(0);
  const player::BoundsBox box = ParentBounds(*object);
  if (box.empty) return Value::Int(0);
  return Value::Numeric((width ? box.xmax - box.xmin : box.ymax - box.ymin) / 20.0);
}

Value SetSize(VM& vm, const Value& self, Args args, bool width) {
  const double n = NumberArg(vm, args);
  player::DisplayObject* object = Changed(vm, Node(vm, self));
  // Negative, NaN and infinite sizes are ignored. A size of 0 is allowed and sets the scale to 0.
  if (!object || !std::isfinite(n) || n < 0) return Value();
  const player::BoundsBox current = ParentBounds(*object);
  const double extent = width ? current.xmax - current.xmin : current.ymax - current.ymin;
  // Content with no extent on this axis cannot be rescaled, because the division below would be by
  // zero.
  if (current.empty || extent <= 0) return Value();
  player::TransformParts parts = player::PartsOf(*object);
  double& scale = width ? parts.x_scale : parts.y_scale;
  // Scales in proportion to the change in size. For example, a 100 px (2000 twip) width at x_scale
  // 100 set to 50 px gives 100 × 1000 / 2000 = 50.
  scale = scale * (n * 20.0) / extent;
  player::ComposeParts(*object, parts);
  return Value();
}

Value GetWidth(VM& vm, Value self, Args) {
  return GetSize(vm, self, true);
}
Value SetWidth(VM& vm, Value self, Args args) {
  return SetSize(vm, self, args, true);
}
Value GetHeight(VM& vm, Value self, Args) {
  return GetSize(vm, self, false);
}
Value SetHeight(VM& vm, Value self, Args args) {
  return SetSize(vm, self, args, false);
}

// Maps the node's space to the stage. A node without a stage object gets a default-constructed
// Matrix.
player::Matrix ToStage(VM& vm, DisplayNode* node) {
  const player::DisplayObject* object = StageObjectOf(vm, node);
  return object ? player::ConcatenatedMatrix(*object) : player::Matrix{};
}

// getBounds and getRect: the content's box in `target`'s space (lines count in both here).
Value GetBounds(VM& vm, Value self, Args args) {
  DisplayNode* node = Node(vm, self);
  const player::DisplayObject* object = StageObjectOf(vm, node);
  if (!object) return MakeRectangle(vm, {});
  const Value target_value = Arg(args, 0);
  // A display-object target supplies its stage matrix. Anything else uses the object's own matrix,
  // so the box comes back in the object's own space.
  const player::Matrix target = target_value.IsObject() && target_value.object->kind() == ObjectKind::kDisplay
                                    ? ToStage(vm, static_cast<DisplayNode*>(target_value.object))
                                    : player::ConcatenatedMatrix(*object);
  // Goes from the object's space to the stage, then back through the inverse of the target's
  // matrix into the target's space.
  const player::BoundsBox box =
      player::ContentBounds(*object, player::Inverse(target) * player::ConcatenatedMatrix(*object));
  // Empty content gives a Rectangle built from an empty initializer.
  if (box.empty) return MakeRectangle(vm, {});
  return MakeRectangle(
      vm, {box.xmin / 20.0, box.ymin / 20.0, (box.xmax - box.xmin) / 20.0, (box.ymax - box.ymin) / 20.0});
}

Value MapPoint(VM& vm, const Value& self, Args args, bool to_global) {
  DisplayNode* node = Node(vm, self);
  double x, y;
  ReadPoint(vm, Arg(args, 0), &x, &y);
  const player::Matrix m = ToStage(vm, node);
  // The point is moved into twips, mapped, and converted back to pixels, because the matrices work
  // in twips.
  x *= 20.0;
  y *= 20.0;
  player::MapPoint(to_global ? m : player::Inverse(m), x, y);
  return MakePoint(vm, x / 20.0, y / 20.0);
}

Value LocalToGlobal(VM& vm, Value self, Args args) {
  return MapPoint(vm, self, args, true);
}
Value GlobalToLocal(VM& vm, Value self, Args args) {
  return MapPoint(vm, self, args, false);
}

// The pointer rests at the stage's origin: no input reaches a movie here.
Value MouseX(VM& vm, Value self, Args) {
  double x = 0, y = 0;
  // Maps the stage origin into this object's space and rounds it to whole pixels. For example, an
  // object at x=10.5 px reads mouseX = round(-10.5) = -10.
  player::MapPoint(player::Inverse(ToStage(vm, Node(vm, self))), x, y);
  return Value::Numeric(std::round(x / 20.0));
}
Value MouseY(VM& vm, Value self, Args) {
  double x = 0, y = 0;
  player::MapPoint(player::Inverse(ToStage(vm, Node(vm, self))), x, y);
  return Value::Numeric(std::round(y / 20.0));
}

player::BoundsBox StageBounds(VM& vm, DisplayNode* node) {
  const player::DisplayObject* object = StageObjectOf(vm, node);
  // A node with no stage object gives a default box.
  if (!object) return {};
  return player::ContentBounds(*object, player::ConcatenatedMatrix(*object));
}

// Hit tests against the boxes of the objects on the stage (a shape test is a box test here).
Value HitTestPoint(VM& vm, Value self, Args args) {
  const player::BoundsBox box = StageBounds(vm, Node(vm, self));
  // Stage coordinates in pixels are compared in twips. The edges count as inside, and any further
  // argument is not read.
  const double x = vm.ToNumber(Arg(args, 0)) * 20.0, y = vm.ToNumber(Arg(args, 1)) * 20.0;
  return Value::Bool(!box.empty && x >= box.xmin && x <= box.xmax && y >= box.ymin && y <= box.ymax);
}

Value HitTestObject(VM& vm, Value self, Args args) {
  const player::BoundsBox a = StageBounds(vm, Node(vm, self));
  const Value other = Arg(args, 0);
  // A null or undefined obj raises TypeError 2007. Boxes that only touch at an edge still count as
  // a hit.
  if (other.IsNullish()) vm.ThrowError(ErrorType::kTypeError, 2007, {u"obj"});
  const player::BoundsBox b = StageBounds(vm, Node(vm, other));
  return Value::Bool(!a.empty && !b.empty && a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax &&
                     b.ymin <= a.ymax);
}

}  // namespace

void InstallDisplayProperties(VM& vm, ClassObject* display_object) {
  vm.DefineAccessor(display_object, u"name", GetName, SetName);
  vm.DefineAccessor(display_object, u"x", GetX, SetX);
  vm.DefineAccessor(display_object, u"y", GetY, SetY);
  vm.DefineAccessor(display_object, u"scaleX", GetScaleX, SetScaleX);
  vm.DefineAccessor(display_object, u"scaleY", GetScaleY, SetScaleY);
  vm.DefineAccessor(display_object, u"rotation", GetRotation, SetRotation);
  vm.DefineAccessor(display_object, u"alpha", GetAlpha, SetAlpha);
  vm.DefineAccessor(display_object, u"visible", GetVisible, SetVisible);
  vm.DefineAccessor(display_object, u"width", GetWidth, SetWidth);
  vm.DefineAccessor(display_object, u"height", GetHeight, SetHeight);
  // mouseX and mouseY get no setter, so they are read-only.
  vm.DefineAccessor(display_object, u"mouseX", MouseX, nullptr);
  vm.DefineAccessor(display_object, u"mouseY", MouseY, nullptr);
  vm.DefineProtoMethod(display_object, u"getBounds", GetBounds, 1);
  // getRect is bound to the same function as getBounds.
  vm.DefineProtoMethod(display_object, u"getRect", GetBounds, 1);
  vm.DefineProtoMethod(display_object, u"localToGlobal", LocalToGlobal, 1);
  vm.DefineProtoMethod(display_object, u"globalToLocal", GlobalToLocal, 1);
  vm.DefineProtoMethod(display_object, u"hitTestPoint", HitTestPoint, 2);
  vm.DefineProtoMethod(display_object, u"hitTestObject", HitTestObject, 1);
}

}  // namespace gleam::avm2

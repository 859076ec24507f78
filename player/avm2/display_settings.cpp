// Settings of display objects that scripts set and read back but that change nothing a player
// without a pointer or 3D shows (mouseChildren, buttonMode, rotationX, ...), the
// Stage's refusal of the DisplayObject properties it does not have, and Stage.invalidate.
#include <algorithm>
#include <utility>

#include "player/avm2/display.h"

namespace gleam::avm2 {
namespace {

// Decides how Set converts the incoming value and what type Get returns before anything has been
// set.
enum class Kind { kBool, kNumber, kInt, kObject };

// One script-visible setting: its property name, its kind, and the value Get returns until it is
// set. For kBool, any nonzero initial value reads as true.
struct Setting {
  const char16_t* name;
  Kind kind;
  double initial;  // kObject: always null
};

// Grouped by the class that declares them, in the order of kFamilies below.
constexpr Setting kSettings[] = {
    // DisplayObject
    {u"cacheAsBitmap", Kind::kBool, 0},
    {u"scale9Grid", Kind::kObject, 0},
    {u"scrollRect", Kind::kObject, 0},
    {u"rotationX", Kind::kNumber, 0},
    {u"rotationY", Kind::kNumber, 0},
    {u"rotationZ", Kind::kNumber, 0},
    {u"scaleZ", Kind::kNumber, 1},
    {u"z", Kind::kNumber, 0},
    {u"accessibilityProperties", Kind::kObject, 0},
    {u"cacheAsBitmapMatrix", Kind::kObject, 0},
    {u"metaData", Kind::kObject, 0},
    // InteractiveObject
    {u"contextMenu", Kind::kObject, 0},
    {u"accessibilityImplementation", Kind::kObject, 0},
    {u"needsSoftKeyboard", Kind::kBool, 0},
    // DisplayObjectContainer
    {u"mouseChildren", Kind::kBool, 1},
    {u"tabChildren", Kind::kBool, 1},
    // Sprite
    {u"buttonMode", Kind::kBool, 0},
    {u"useHandCursor", Kind::kBool, 1},
    {u"hitArea", Kind::kObject, 0},
};
// The exclusive end index of each class's group in kSettings: 0–10 DisplayObject, 11–13
// InteractiveObject, 14–15 DisplayObjectContainer, and 16 to the end Sprite. Adding a setting
// means moving these boundaries.
constexpr std::size_t kFamilyEnds[] = {11, 14, 16, std::size(kSettings)};

String* Key(VM& vm, std::size_t index) {
  // The value is stored in the node's dynamic properties under the name prefixed with a space.
  // That key differs from the accessor's own name, so the accessor and the stored value do not
  // share a slot.
  return vm.Intern(std::u16string(u" ") + kSettings[index].name);
}

template <std::size_t kIndex>
Value Get(VM& vm, Value self, Args) {
  const Setting& setting = kSettings[kIndex];
  // dynamic_if_any means reading a setting that was never set does not create dynamic storage. The
  // default from the table is returned instead.
  if (DynamicProperties* dynamic = Node(vm, self)->dynamic_if_any())
    if (Value* v = dynamic->Find(Key(vm, kIndex))) return *v;
  switch (setting.kind) {
    case Kind::kBool: return Value::Bool(setting.initial != 0);
    case Kind::kNumber: return Value::Number(setting.initial);
    case Kind::kInt: return Value::Int(static_cast<std::int32_t>(setting.initial));
    case Kind::kObject: break;
  }
  return Value::Null();
}

template <std::size_t kIndex>
Value Set(VM& vm, Value self, Args args) {
  DisplayNode* node = Node(vm, self);
  const Value v = Arg(args, 0);
  Value stored;
  switch (kSettings[kIndex].kind) {
    case Kind::kBool: stored = Value::Bool(vm.ToBoolean(v)); break;
    case Kind::kNumber: stored = Value::Number(vm.ToNumber(v)); break;
    case Kind::kInt: stored = Value::Int(vm.ToInt32(v)); break;
    // Anything that is not an object, primitives included, is stored as null. Objects are stored
    // without any type check.
    case Kind::kObject: stored = v.IsObject() ? v : Value::Null(); break;
  }
  // dynamic() creates the node's storage if it does not exist yet, so the first Set is what makes
  // a later Get find a value.
  node->dynamic().Set(Key(vm, kIndex), stored, false);
  return Value();
}

template <std::size_t... kIndices>
void DefineSettings(VM& vm, ClassObject* const* families, std::index_sequence<kIndices...>) {
  // upper_bound finds the first end greater than the index. Index 10 finds 11 at position 0
  // (DisplayObject), and index 11 finds 14 at position 1 (InteractiveObject).
  const auto family_of = [](std::size_t index) {
    return static_cast<std::size_t>(std::upper_bound(std::begin(kFamilyEnds), std::end(kFamilyEnds), index) -
                                    std::begin(kFamilyEnds));
  };
  (vm.DefineAccessor(families[family_of(kIndices)], kSettings[kIndices].name, Get<kIndices>, Set<kIndices>),
   ...);
}

// --- Stage ---

Value RefuseOnStage(VM& vm, Value, Args) {
  vm.ThrowError(ErrorType::kIllegalOperationError, 2071);
}

Value Invalidate(VM& vm, Value, Args) {
  // Only raises a flag on the display state. It renders nothing itself.
  Display(vm).render_requested = true;
  return Value();
}

Value Stage3Ds(VM& vm, Value, Args) {
  // The class is looked up on each call. If it is not found, the result is a Vector.<Object>
  // instead, constructed with no arguments.
  ClassObject* stage3d = vm.FindClass(u"flash.display.Stage3D");
  return Value::Obj(
      vm.ConstructClass(vm.ApplyType(vm.vector_class, stage3d ? stage3d : vm.object_class), {}));
}

Value Nothing(VM&, Value, Args) {
  return Value();
}
Value Null(VM&, Value, Args) {
  return Value::Null();
}

// The DisplayObject properties the Stage has no use for: setting one (and reading a few) is an
// IllegalOperationError.
constexpr const char16_t* kRefusedOnStage[] = {u"accessibilityImplementation",
                                               u"accessibilityProperties",
                                               u"alpha",
                                               u"blendMode",
                                               u"cacheAsBitmap",
                                               u"contextMenu",
                                               u"filters",
                                               u"focusRect",
                                               u"height",
                                               u"mask",
                                               u"name",
                                               u"opaqueBackground",
                                               u"rotation",
                                               u"rotationX",
                                               u"rotationY",
                                               u"rotationZ",
                                               u"scale9Grid",
                                               u"scaleX",
                                               u"scaleY",
                                               u"scaleZ",
                                               u"scrollRect",
                                               u"tabEnabled",
                                               u"tabIndex",
                                               u"transform",
                                               u"visible",
                                               u"width",
                                               u"x",
                                               u"y",
                                               u"z"};

}  // namespace

void InstallDisplaySettings(VM& vm, ClassObject* display_object, ClassObject* interactive,
                            ClassObject* container, ClassObject* sprite) {
  ClassObject* const families[] = {display_object, interactive, container, sprite};
  DefineSettings(vm, families, std::make_index_sequence<std::size(kSettings)>());
  // startDrag and stopDrag do nothing, and dropTarget always reads as null.
  for (const char16_t* name : {u"startDrag", u"stopDrag"}) vm.DefineProtoMethod(sprite, name, Nothing, 0);
  vm.DefineAccessor(sprite, u"dropTarget", Null, nullptr);
}

void InstallStageSettings(VM& vm, ClassObject* stage) {
  // Each keeps the getter the Stage inherits.
  Traits* traits = stage->instance_traits;
  // The inherited binding has to be read before DefineAccessor replaces it, so that its getter
  // index can be put back. Names without an inherited accessor end up with only the refusing
  // setter.
  for (const char16_t* name : kRefusedOnStage) {
    const PropKey key{vm.public_ns(), vm.Intern(name)};
    const Binding* inherited = traits->Find(key);
    const std::int32_t getter =
        inherited && inherited->kind == BindingKind::kAccessor ? inherited->getter : -1;
    vm.DefineAccessor(stage, name, nullptr, RefuseOnStage);
    // Only the getter slot is restored. The refusing setter stays in place.
    if (getter >= 0) traits->bindings[key].getter = getter;
  }
  // textSnapshot throws when it is read and has no setter.
  vm.DefineAccessor(stage, u"textSnapshot", RefuseOnStage, nullptr);
  vm.DefineProtoMethod(stage, u"invalidate", Invalidate, 0);
  // Stage3D is defined here, as a subclass of EventDispatcher. Stage3Ds finds it by name when it
  // is called.
  ClassObject* stage3d =
      vm.DefineClass(u"flash.display", u"Stage3D", vm.FindClass(u"flash.events.EventDispatcher"));
  vm.DefineAccessor(stage3d, u"context3D", Null, nullptr);
  vm.DefineAccessor(stage, u"stage3Ds", Stage3Ds, nullptr);
}

// Copies method and accessor bindings from each superclass into subclasses that lack them, for
// members added to a base after its subclasses were built.
void InheritLateDefinitions(VM& vm) {
  std::vector<ClassObject*> classes;
  for (const Value& v : vm.builtin_global->slots())
    if (v.IsObject() && v.object->kind() == ObjectKind::kClass)
      classes.push_back(static_cast<ClassObject*>(v.object));
  const auto depth = [](const ClassObject* klass) {
    int d = 0;
    for (const ClassObject* c = klass->super_class; c; c = c->super_class) ++d;
    return d;
  };
  // Sorting by depth handles parents before children, so a grandchild also receives what its
  // parent has just gained. stable_sort keeps the slot order among classes of equal depth.
  std::stable_sort(classes.begin(), classes.end(),
                   [&](const ClassObject* a, const ClassObject* b) { return depth(a) < depth(b); });
  for (ClassObject* klass : classes) {
    if (!klass->super_class) continue;
    Traits* mine = klass->instance_traits;
    const Traits* base = klass->super_class->instance_traits;
    for (const auto& [key, binding] : base->bindings) {
      // A key the subclass already binds is its own override and is kept. Bindings that are
      // neither accessors nor methods are not copied.
      if (mine->bindings.count(key) ||
          (binding.kind != BindingKind::kAccessor && binding.kind != BindingKind::kMethod))
        continue;
      Binding copy = binding;
      // Each used index (≥ 0) gets a new slot at the end of the subclass's vtable. For example, a
      // base getter at 3 copied into a vtable of size 10 becomes getter 10, and method_keys grows
      // alongside so it stays parallel to the vtable.
      for (std::int32_t* index : {&copy.method, &copy.getter, &copy.setter}) {
        if (*index < 0) continue;
        mine->vtable.push_back(base->vtable[static_cast<std::size_t>(*index)]);
        mine->method_keys.push_back(key);
        *index = static_cast<std::int32_t>(mine->vtable.size() - 1);
      }
      mine->bindings[key] = copy;
    }
  }
}

}  // namespace gleam::avm2

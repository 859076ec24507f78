// Focus as the stage holds it (Stage.focus, focusIn and focusOut) and the InteractiveObject
// settings of focus and the pointer. The values live on the objects as hidden properties.
#include "player/avm2/text_classes.h"

namespace gleam::avm2 {
namespace {

// Hidden properties: their names start with a space, which no script name does.
constexpr char16_t kFocusKey[] = u" focus";
constexpr char16_t kRelatedObject[] = u" relatedObject";

// Reads without creating a dynamic-property table. A null object, an object without a table, or a
// missing key all give an undefined Value.
Value Hidden(VM& vm, Object* object, const std::u16string& key) {
  const DynamicProperties* properties = object ? object->dynamic_if_any() : nullptr;
  const Value* value =
      properties ? const_cast<DynamicProperties*>(properties)->Find(vm.Intern(key)) : nullptr;
  return value ? *value : Value();
}

// Creates the object's dynamic table if needed, so `object` must not be null.
void SetHidden(VM& vm, Object* object, const std::u16string& key, const Value& value) {
  object->dynamic().Set(vm.Intern(key), value, false);
}

// Builds a FocusEvent of the given type, stores its relatedObject, then calls the script-visible
// dispatchEvent so script overrides and listeners run. Nothing is dispatched if the FocusEvent
// class is not defined.
void Dispatch(VM& vm, DisplayNode* target, const char16_t* type, DisplayNode* related) {
  ClassObject* focus_event = vm.FindClass(u"flash.events.FocusEvent");
  if (!focus_event) return;
  const Value args[] = {vm.Str(type)};
  Object* event = vm.ConstructClass(focus_event, args);
  SetHidden(vm, event, kRelatedObject, related ? Value::Obj(related) : Value::Null());
  const Value dispatch_args[] = {Value::Obj(event)};
  vm.CallPublic(Value::Obj(target), u"dispatchEvent", dispatch_args);
}

// Null when there is no stage or no focus has been stored.
DisplayNode* FocusOf(VM& vm) {
  const Value focus = Hidden(vm, Display(vm).stage, kFocusKey);
  return focus.IsObject() ? static_cast<DisplayNode*>(focus.object) : nullptr;
}

Value GetFocus(VM& vm, Value, Args) {
  DisplayNode* focus = FocusOf(vm);
  return focus ? Value::Obj(focus) : Value::Null();
}

// The old focus hears focusOut and the new one focusIn, each naming the other.
Value SetFocus(VM& vm, Value, Args args) {
  DisplayNode* stage = Display(vm).stage;
  const Value value = Arg(args, 0);
  // Null or undefined clears the focus.
  DisplayNode* next = value.IsNullish() ? nullptr : Node(vm, value);
  DisplayNode* previous = FocusOf(vm);
  // With no stage, or with the same object as the current focus, nothing is stored and no event
  // fires.
  if (!stage || next == previous) return Value();
  // The new focus is stored before any event is dispatched, so listeners that read stage.focus see
  // the new value. focusOut fires before focusIn.
  SetHidden(vm, stage, kFocusKey, next ? Value::Obj(next) : Value::Null());
  if (previous) Dispatch(vm, previous, u"focusOut", next);
  if (next) Dispatch(vm, next, u"focusIn", previous);
  return Value();
}

// FocusEvent.relatedObject: the object focus comes from or goes to.
Value GetRelatedObject(VM& vm, Value self, Args) {
  const Value value = self.IsObject() ? Hidden(vm, self.object, kRelatedObject) : Value();
  // A relatedObject that was never set reads as null.
  return value.IsUndefined() ? Value::Null() : value;
}
Value SetRelatedObject(VM& vm, Value self, Args args) {
  if (self.IsObject())
    SetHidden(vm, self.object, kRelatedObject, Arg(args, 0).IsUndefined() ? Value::Null() : Arg(args, 0));
  return Value();
}

// A setting of an interactive object: read as its initial value until a script sets it.
template <const char16_t* kKey, bool kInitial>
Value GetSetting(VM& vm, Value self, Args) {
  const Value value = Hidden(vm, Node(vm, self), kKey);
  return value.IsUndefined() ? Value::Bool(kInitial) : value;
}
// Stores the argument as a boolean. From then on the getter returns it in place of kInitial.
template <const char16_t* kKey, bool kInitial>
Value SetSetting(VM& vm, Value self, Args args) {
  SetHidden(vm, Node(vm, self), kKey, Value::Bool(vm.ToBoolean(Arg(args, 0))));
  return Value();
}

constexpr char16_t kMouseEnabled[] = u" mouseEnabled";
constexpr char16_t kDoubleClickEnabled[] = u" doubleClickEnabled";
constexpr char16_t kTabEnabled[] = u" tabEnabled";
constexpr char16_t kTabIndex[] = u" tabIndex";
constexpr char16_t kFocusRect[] = u" focusRect";

Value GetTabIndex(VM& vm, Value self, Args) {
  const Value value = Hidden(vm, Node(vm, self), kTabIndex);
  // An unset tab index reads as -1.
  return value.IsUndefined() ? Value::Int(-1) : value;
}
Value SetTabIndex(VM& vm, Value self, Args args) {
  const std::int32_t index = vm.ToInt32(Arg(args, 0));
  // -1 is accepted. Anything below it raises RangeError 2027 naming tabIndex and the value.
  if (index < -1) vm.ThrowError(ErrorType::kRangeError, 2027, {u"tabIndex", NumberToString(index)});
  SetHidden(vm, Node(vm, self), kTabIndex, Value::Int(index));
  return Value();
}

// focusRect: null until set; anything else as it was given.
Value GetFocusRect(VM& vm, Value self, Args) {
  const Value value = Hidden(vm, Node(vm, self), kFocusRect);
  return value.IsUndefined() ? Value::Null() : value;
}
Value SetFocusRect(VM& vm, Value self, Args args) {
  SetHidden(vm, Node(vm, self), kFocusRect, Arg(args, 0));
  return Value();
}

}  // namespace

// Walks from the focused node up through its parents. If `removed` is the focus or one of its
// ancestors, the focus is cleared without dispatching focusOut.
void ForgetFocusWithin(VM& vm, DisplayNode* removed) {
  for (DisplayNode* n = FocusOf(vm); n; n = n->parent)
    if (n == removed) {
      SetHidden(vm, Display(vm).stage, kFocusKey, Value::Null());
      return;
    }
}

// Each setting keeps its own hidden key. mouseEnabled starts true, while doubleClickEnabled and
// tabEnabled start false.
void InstallInteractiveSettings(VM& vm, ClassObject* interactive) {
  vm.DefineAccessor(interactive, u"mouseEnabled", GetSetting<kMouseEnabled, true>,
                    SetSetting<kMouseEnabled, true>);
  vm.DefineAccessor(interactive, u"doubleClickEnabled", GetSetting<kDoubleClickEnabled, false>,
                    SetSetting<kDoubleClickEnabled, false>);
  vm.DefineAccessor(interactive, u"tabEnabled", GetSetting<kTabEnabled, false>,
                    SetSetting<kTabEnabled, false>);
  vm.DefineAccessor(interactive, u"tabIndex", GetTabIndex, SetTabIndex);
  vm.DefineAccessor(interactive, u"focusRect", GetFocusRect, SetFocusRect);
}

void InstallStageFocus(VM& vm, ClassObject* stage) {
  vm.DefineAccessor(stage, u"focus", GetFocus, SetFocus);
  // relatedObject is added only if FocusEvent is already defined when this runs.
  if (ClassObject* focus_event = vm.FindClass(u"flash.events.FocusEvent"))
    vm.DefineAccessor(focus_event, u"relatedObject", GetRelatedObject, SetRelatedObject);
}

}  // namespace gleam::avm2

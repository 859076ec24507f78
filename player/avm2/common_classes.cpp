// Classes most movies name while they start, whatever they then do with them: the Event
// subclasses with their type names, the constant classes of flash.display and flash.ui, the
// Stage's settings, and Security and Mouse, whose calls change nothing in a player without a
// network or a pointer.
#include <initializer_list>
#include <utility>

#include "player/avm2/display.h"

namespace gleam::avm2 {
namespace {

using Constants = std::initializer_list<std::pair<const char16_t*, const char16_t*>>;

// Defines each (name, value) pair as a constant of `klass`, with the value wrapped by vm.Str.
// Pairs are defined in the order they are written.
void DefineStrings(VM& vm, ClassObject* klass, Constants constants) {
  for (const auto& [name, value] : constants) vm.DefineConstant(klass, name, vm.Str(value));
}

// Mouse and keyboard events bubble unless told otherwise.
void BubblingEventCtor(VM& vm, Object* instance, Args args) {
  // Rebuilds the argument list so that Event's constructor always receives a bubbles value. A
  // missing second argument becomes true, while an explicit false is passed on unchanged. For
  // example, new MouseEvent("click") runs Event with ("click", true, Arg(args, 2)). The first and
  // third entries are read with Arg as given.
  const Value with_default[] = {Arg(args, 0), args.size() > 1 ? args[1] : Value::Bool(true), Arg(args, 2)};
  // Event is looked up by name each time one of these events is built, so flash.events.Event must
  // be defined before any MouseEvent, KeyboardEvent or FocusEvent is constructed.
  vm.RunConstructor(vm.FindClass(u"flash.events.Event"), instance, with_default);
}

// The Stage's settings, kept as scripts set them (the player shows the movie as it was asked to).
struct StageSetting {
  const char16_t* name;
  const char16_t* initial;
};
// An entry's index here is the template argument passed to GetSettingAt/SetSettingAt: 0 scaleMode,
// 1 align, 2 quality, 3 displayState. The accessors defined in InstallCommonClasses depend on this
// order.
constexpr StageSetting kStageSettings[] = {
    {u"scaleMode", u"showAll"}, {u"align", u""}, {u"quality", u"HIGH"}, {u"displayState", u"normal"}};

// Looks up the setting on the dynamic properties of Display(vm).stage, under the setting's name
// with a leading space. That key differs from the plain property name. With no stage, no dynamic
// properties or no stored value, it returns the table's initial string, so scaleMode reads
// "showAll" before any assignment.
Value GetSetting(VM& vm, Value self, Args, std::size_t index) {
  // The value lives on the Display state's stage rather than on `self`, so every receiver of these
  // accessors shares one set of settings.
  Object* stage = Display(vm).stage;
  if (DynamicProperties* dynamic = stage ? stage->dynamic_if_any() : nullptr)
    if (Value* v = dynamic->Find(vm.Intern(std::u16string(u" ") + kStageSettings[index].name))) return *v;
  (void)self;
  // Reached when nothing was stored, including before any stage exists.
  return vm.Str(kStageSettings[index].initial);
}

// Stores the argument as a string under the same space-prefixed key that GetSetting reads. Before
// a stage exists the write is dropped. The value is not checked against the constant classes, so
// stage.align = "xyz" reads back "xyz".
Value SetSetting(VM& vm, Value, Args args, std::size_t index) {
  Object* stage = Display(vm).stage;
  if (stage)
    stage->dynamic().Set(vm.Intern(std::u16string(u" ") + kStageSettings[index].name),
                         Value::Str(vm.ToString(Arg(args, 0))), false);
  return Value();
}

// Binds a table index at compile time, so each accessor has the plain (VM&, Value, Args) form that
// DefineAccessor takes.
template <std::size_t kIndex>
Value GetSettingAt(VM& vm, Value self, Args args) {
  return GetSetting(vm, self, args, kIndex);
}
template <std::size_t kIndex>
Value SetSettingAt(VM& vm, Value self, Args args) {
  return SetSetting(vm, self, args, kIndex);
}

// Shared body for the Security and Mouse methods: it ignores its arguments and returns a default
// Value.
Value Nothing(VM&, Value, Args) {
  return Value();
}

}  // namespace

// Defines each class after its base. For example, TextEvent comes before ErrorEvent, and
// ErrorEvent before its three subclasses. `event` and `stage` must already be the
// flash.events.Event and flash.display.Stage classes.
void InstallCommonClasses(VM& vm, ClassObject* event, ClassObject* stage) {
  ClassObject* mouse_event = vm.DefineClass(u"flash.events", u"MouseEvent", event);
  // Only MouseEvent, KeyboardEvent and FocusEvent get a native constructor in this function; the
  // other event classes here set none of their own.
  mouse_event->native_ctor = BubblingEventCtor;
  DefineStrings(vm, mouse_event,
                {{u"CLICK", u"click"},
                 {u"DOUBLE_CLICK", u"doubleClick"},
                 {u"MOUSE_DOWN", u"mouseDown"},
                 {u"MOUSE_UP", u"mouseUp"},
                 {u"MOUSE_MOVE", u"mouseMove"},
                 {u"MOUSE_OVER", u"mouseOver"},
                 {u"MOUSE_OUT", u"mouseOut"},
                 {u"MOUSE_WHEEL", u"mouseWheel"},
                 {u"ROLL_OVER", u"rollOver"},
                 {u"ROLL_OUT", u"rollOut"},
                 {u"RIGHT_CLICK", u"rightClick"},
                 {u"MIDDLE_CLICK", u"middleClick"},
                 {u"RELEASE_OUTSIDE", u"releaseOutside"}});
  ClassObject* keyboard_event = vm.DefineClass(u"flash.events", u"KeyboardEvent", event);
  keyboard_event->native_ctor = BubblingEventCtor;
  DefineStrings(vm, keyboard_event, {{u"KEY_DOWN", u"keyDown"}, {u"KEY_UP", u"keyUp"}});
  ClassObject* focus_event = vm.DefineClass(u"flash.events", u"FocusEvent", event);
  focus_event->native_ctor = BubblingEventCtor;
  DefineStrings(vm, focus_event,
                {{u"FOCUS_IN", u"focusIn"},
                 {u"FOCUS_OUT", u"focusOut"},
                 {u"KEY_FOCUS_CHANGE", u"keyFocusChange"},
                 {u"MOUSE_FOCUS_CHANGE", u"mouseFocusChange"}});
  ClassObject* text_event = vm.DefineClass(u"flash.events", u"TextEvent", event);
  DefineStrings(vm, text_event, {{u"LINK", u"link"}, {u"TEXT_INPUT", u"textInput"}});
  // ErrorEvent derives from TextEvent, and it is the base given to IOErrorEvent,
  // SecurityErrorEvent and AsyncErrorEvent.
  ClassObject* error_event = vm.DefineClass(u"flash.events", u"ErrorEvent", text_event);
  DefineStrings(vm, error_event, {{u"ERROR", u"error"}});
  DefineStrings(vm, vm.DefineClass(u"flash.events", u"IOErrorEvent", error_event),
                {{u"IO_ERROR", u"ioError"}});
  DefineStrings(vm, vm.DefineClass(u"flash.events", u"SecurityErrorEvent", error_event),
                {{u"SECURITY_ERROR", u"securityError"}});
  DefineStrings(vm, vm.DefineClass(u"flash.events", u"AsyncErrorEvent", error_event),
                {{u"ASYNC_ERROR", u"asyncError"}});
  DefineStrings(vm, vm.DefineClass(u"flash.events", u"ProgressEvent", event),
                {{u"PROGRESS", u"progress"}, {u"SOCKET_DATA", u"socketData"}});
  DefineStrings(vm, vm.DefineClass(u"flash.events", u"HTTPStatusEvent", event),
                {{u"HTTP_STATUS", u"httpStatus"}, {u"HTTP_RESPONSE_STATUS", u"httpResponseStatus"}});
  DefineStrings(vm, vm.DefineClass(u"flash.events", u"NetStatusEvent", event),
                {{u"NET_STATUS", u"netStatus"}});
  DefineStrings(vm, vm.DefineClass(u"flash.events", u"StatusEvent", event), {{u"STATUS", u"status"}});
  DefineStrings(vm, vm.DefineClass(u"flash.events", u"FullScreenEvent", event),
                {{u"FULL_SCREEN", u"fullScreen"}});

  // The constant classes derive straight from Object and only hold strings. Nothing here checks
  // the Stage settings against them.
  DefineStrings(vm, vm.DefineClass(u"flash.display", u"StageAlign", vm.object_class),
                {{u"TOP", u"T"},
                 {u"BOTTOM", u"B"},
                 {u"LEFT", u"L"},
                 {u"RIGHT", u"R"},
                 {u"TOP_LEFT", u"TL"},
                 {u"TOP_RIGHT", u"TR"},
                 {u"BOTTOM_LEFT", u"BL"},
                 {u"BOTTOM_RIGHT", u"BR"}});
  DefineStrings(vm, vm.DefineClass(u"flash.display", u"StageScaleMode", vm.object_class),
                {{u"SHOW_ALL", u"showAll"},
                 {u"EXACT_FIT", u"exactFit"},
                 {u"NO_BORDER", u"noBorder"},
                 {u"NO_SCALE", u"noScale"}});
  DefineStrings(vm, vm.DefineClass(u"flash.display", u"StageQuality", vm.object_class),
                {{u"LOW", u"low"},
                 {u"MEDIUM", u"medium"},
                 {u"HIGH", u"high"},
                 {u"BEST", u"best"},
                 {u"HIGH_8X8", u"8x8"},
                 {u"HIGH_8X8_LINEAR", u"8x8linear"},
                 {u"HIGH_16X16", u"16x16"},
                 {u"HIGH_16X16_LINEAR", u"16x16linear"}});
  DefineStrings(vm, vm.DefineClass(u"flash.display", u"StageDisplayState", vm.object_class),
                {{u"NORMAL", u"normal"},
                 {u"FULL_SCREEN", u"fullScreen"},
                 {u"FULL_SCREEN_INTERACTIVE", u"fullScreenInteractive"}});
  // One accessor per kStageSettings entry. The index in each template must match the entry whose
  // name it uses, or the property would read and write another setting's key.
  vm.DefineAccessor(stage, kStageSettings[0].name, GetSettingAt<0>, SetSettingAt<0>);
  vm.DefineAccessor(stage, kStageSettings[1].name, GetSettingAt<1>, SetSettingAt<1>);
  vm.DefineAccessor(stage, kStageSettings[2].name, GetSettingAt<2>, SetSettingAt<2>);
  vm.DefineAccessor(stage, kStageSettings[3].name, GetSettingAt<3>, SetSettingAt<3>);

  // Every listed Security method is bound to Nothing with declared arity 0.
  ClassObject* security = vm.DefineClass(u"flash.system", u"Security", vm.object_class);
  for (const char16_t* name : {u"allowDomain", u"allowInsecureDomain", u"loadPolicyFile", u"showSettings"})
    vm.DefineMethod(security, name, Nothing, 0);
  ClassObject* mouse = vm.DefineClass(u"flash.ui", u"Mouse", vm.object_class);
  for (const char16_t* name : {u"hide", u"show"}) vm.DefineMethod(mouse, name, Nothing, 0);
}

}  // namespace gleam::avm2

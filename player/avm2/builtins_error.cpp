// Error and its subclasses.
#include "player/avm2/builtins.h"

namespace gleam::avm2 {
namespace {

// message and name are not C++ fields but instance slots that InstallErrorClasses adds to Error's
// traits.
class ErrorObject : public Object {
 public:
  ErrorObject() : Object(ObjectKind::kError) {}
  int error_id = 0;
  std::u16string stack_trace;  // "\n\tat Class/method()" lines, innermost first
};

Object* AllocError(VM& vm, ClassObject*) {
  return vm.heap().Make<ErrorObject>();
}

// An undefined message becomes the empty string, and any other value is converted with ToString.
// The id comes from the second argument through ToInt32 and is 0 when absent.
void ErrorCtor(VM& vm, Object* instance, Args args) {
  auto* error = static_cast<ErrorObject*>(instance);
  const Value message = Arg(args, 0);
  vm.SetPublic(Value::Obj(error), u"message",
               message.IsUndefined() ? Value::Str(vm.Intern(u"")) : Value::Str(vm.ToString(message)));
  error->error_id = args.size() > 1 ? vm.ToInt32(args[1]) : 0;
  // Walks call_stack from its last entry back to its first, so the most recently pushed frame
  // comes first. With frames [main, f], the trace is "\n\tat f()\n\tat main()". Unnamed frames
  // print as Function/<anonymous>.
  for (auto it = vm.call_stack.rbegin(); it != vm.call_stack.rend(); ++it) {
    const std::u16string& name = (*it)->name;
    error->stack_trace +=
        u"\n\tat " + (name.empty() ? std::u16string(u"Function/<anonymous>") : name) + u"()";
  }
}

// Non-Error receivers get 0 rather than a TypeError.
Value ErrorId(VM&, Value self, Args) {
  if (self.IsObject() && self.object->kind() == ObjectKind::kError)
    return Value::Int(static_cast<ErrorObject*>(self.object)->error_id);
  return Value::Int(0);
}

// Always null. The trace captured by ErrorCtor is readable only through ErrorStackTrace.
Value GetStackTrace(VM&, Value, Args) {
  return Value::Null();
}

// Calling an error class as a function constructs an instance, as `new` does.
Value ErrorCall(VM& vm, ClassObject* klass, Args args) {
  return Value::Obj(vm.ConstructClass(klass, args));
}

}  // namespace

std::u16string ErrorStackTrace(const Object* error) {
  if (!error || error->kind() != ObjectKind::kError) return u"";
  return static_cast<const ErrorObject*>(error)->stack_trace;
}

// Reads name and message as ordinary properties, so subclasses and dynamic overrides show through.
// Gives "RangeError: bad", or just the name when the message is null, undefined or empty.
Value ErrorToString(VM& vm, Value self, Args) {
  if (!self.IsObject()) return vm.Str(u"Error");
  const std::u16string name = vm.ToText(vm.GetPublic(self, u"name"));
  const Value message_value = vm.GetPublic(self, u"message");
  const std::u16string message = message_value.IsNullish() ? u"" : vm.ToText(message_value);
  return vm.Str(message.empty() ? name : name + u": " + message);
}

void InstallErrorClasses(VM& vm) {
  ClassObject* error = vm.DefineClass(u"", u"Error", vm.object_class, AllocError);
  error->is_sealed = false;
  error->native_ctor = ErrorCtor;
  error->native_call = ErrorCall;
  // message and name are variables of every error.
  for (const char16_t* field : {u"message", u"name"}) {
    // Appends a slot to Error's instance traits and binds the public name to its index. define
    // later looks up the "name" binding in each subclass's traits.
    Traits* traits = error->instance_traits;
    SlotInfo slot;
    slot.key = PropKey{vm.public_ns(), vm.Intern(field)};
    slot.initial = Value::Str(vm.Intern(field == std::u16string(u"name") ? u"Error" : u""));
    traits->slots.push_back(slot);
    traits->bindings[slot.key] =
        Binding{BindingKind::kSlot, static_cast<std::int32_t>(traits->slots.size() - 1)};
  }
  vm.DefineAccessor(error, u"errorID", ErrorId, nullptr);
  vm.DefineProtoMethod(error, u"toString", ErrorToString, 0);
  vm.DefineProtoMethod(error, u"getStackTrace", GetStackTrace, 0);
  vm.DefineConstant(error, u"length", Value::Int(1));
  vm.error_classes[static_cast<int>(ErrorType::kError)] = error;
  // Error.prototype is an Error (without the instance variables) named "Error".
  Object* prototype = AllocError(vm, error);
  prototype->Init(error, vm.object_class->instance_traits, error->prototype->proto());
  prototype->dynamic() = *error->prototype->dynamic_if_any();
  prototype->dynamic().Set(vm.Intern(u"name"), vm.Str(u"Error"), false);
  prototype->dynamic().Set(vm.Intern(u"message"), vm.Str(u"Error"), false);
  error->prototype = prototype;
  const std::pair<ErrorType, const char16_t*> top_level[] = {
      {ErrorType::kDefinitionError, u"DefinitionError"},
      {ErrorType::kEvalError, u"EvalError"},
      {ErrorType::kRangeError, u"RangeError"},
      {ErrorType::kReferenceError, u"ReferenceError"},
      {ErrorType::kSecurityError, u"SecurityError"},
      {ErrorType::kSyntaxError, u"SyntaxError"},
      {ErrorType::kTypeError, u"TypeError"},
      {ErrorType::kURIError, u"URIError"},
      {ErrorType::kVerifyError, u"VerifyError"},
      {ErrorType::kArgumentError, u"ArgumentError"},
  };
  // Each subclass is left unsealed, is callable like Error, and gets its own name on its
  // prototype.
  auto define = [&](const std::u16string& package, const std::u16string& name, ClassObject* base) {
    ClassObject* klass = vm.DefineClass(package, name, base);
    klass->is_sealed = false;
    klass->native_call = ErrorCall;
    klass->prototype->dynamic().Set(vm.Intern(u"name"), vm.Str(name), false);
    // The top-level classes name their instances; the flash.errors classes leave "Error".
    if (package.empty()) {
      // Rewrites the inherited name slot's initial value, so new RangeError().name is
      // "RangeError".
      Traits* traits = klass->instance_traits;
      const PropKey key{vm.public_ns(), vm.Intern(u"name")};
      traits->slots[traits->bindings[key].slot].initial = vm.Str(name);
    }
    vm.DefineConstant(klass, u"length", Value::Int(1));
    return klass;
  };
  for (const auto& [type, name] : top_level)
    vm.error_classes[static_cast<int>(type)] = define(u"", name, error);
  // IOError is created first because EOFError derives from it.
  ClassObject* io = define(u"flash.errors", u"IOError", error);
  vm.error_classes[static_cast<int>(ErrorType::kIOError)] = io;
  vm.error_classes[static_cast<int>(ErrorType::kEOFError)] = define(u"flash.errors", u"EOFError", io);
  vm.error_classes[static_cast<int>(ErrorType::kIllegalOperationError)] =
      define(u"flash.errors", u"IllegalOperationError", error);
  // These classes are defined but not stored in error_classes.
  define(u"flash.errors", u"MemoryError", error);
  define(u"flash.errors", u"ScriptTimeoutError", error);
  define(u"flash.errors", u"StackOverflowError", error);
  define(u"flash.errors", u"InvalidSWFError", error);
  define(u"", u"UninitializedError", error);
}

}  // namespace gleam::avm2

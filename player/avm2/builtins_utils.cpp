// flash.utils: class names and definitions, the timer functions and Dictionary.
#include <cmath>
#include <map>

#include "player/avm2/builtins.h"

namespace gleam::avm2 {
namespace {

// A Dictionary: object keys by identity, other keys by their string.
class DictionaryObject : public Object {
 public:
  DictionaryObject() : Object(ObjectKind::kDictionary) {}
  struct Entry {
    Value key, value;
    bool live = true;
  };
  // Entries stay in insertion order and are never removed, a deleted one only marked dead, so the
  // positions stored in index stay valid; enumeration walks this vector, dead slots included.
  std::vector<Entry> entries;
  // Keys by identity: an object by its pointer with empty text, anything else by its text with a
  // null pointer, so 1 and "1" name the same entry.
  std::map<std::pair<const void*, std::u16string>, std::size_t> index;

  std::pair<const void*, std::u16string> Id(VM& vm, const Value& key) {
    if (key.IsObject()) return {key.object, u""};
    return {nullptr, vm.ToText(key)};
  }
  // Keys other than objects are kept as their strings.
  Value Normal(VM& vm, const Value& key) { return key.IsObject() ? key : Value::Str(vm.ToString(key)); }
  bool GetKey(VM& vm, const Value& key, Value* out) override {
    const auto it = index.find(Id(vm, key));
    if (it == index.end()) return false;
    *out = entries[it->second].value;
    return true;
  }
  bool SetKey(VM& vm, const Value& key, const Value& value) override {
    const auto id = Id(vm, key);
    const auto it = index.find(id);
    if (it != index.end()) {
      entries[it->second].value = value;
    } else {
      index[id] = entries.size();
      // A new non-object key is stored as its string, so key 1 enumerates as "1".
      entries.push_back({Normal(vm, key), value, true});
    }
    return true;
  }
  bool HasKey(VM& vm, const Value& key, bool* has) override {
    *has = index.count(Id(vm, key)) != 0;
    // An absent object key still returns true with has false; only an absent non-object key
    // returns false.
    if (!*has && !key.IsObject()) return false;
    return true;
  }
  bool DeleteKey(VM& vm, const Value& key, bool* deleted) override {
    const auto it = index.find(Id(vm, key));
    if (it == index.end()) return false;
    entries[it->second].live = false;
    // Clearing the key and value means Trace, which walks every entry, no longer marks them.
    entries[it->second].key = Value();
    entries[it->second].value = Value();
    index.erase(it);
    *deleted = true;
    return true;
  }
  std::uint32_t EnumCount() const override {
    return static_cast<std::uint32_t>(entries.size()) + Object::EnumCount();
  }
  Value EnumName(VM& vm, std::uint32_t i) override {
    // Positions are 1-based: the first entries.size() come from the dictionary, a dead one naming
    // undefined, and later ones are renumbered for the base object; with 3 entries, position 4 is
    // the base's position 1.
    if (i >= 1 && i <= entries.size()) return entries[i - 1].live ? entries[i - 1].key : Value();
    return Object::EnumName(vm, i - static_cast<std::uint32_t>(entries.size()));
  }
  Value EnumValue(VM& vm, std::uint32_t i) override {
    if (i >= 1 && i <= entries.size()) return entries[i - 1].value;
    return Object::EnumValue(vm, i - static_cast<std::uint32_t>(entries.size()));
  }
  void Trace(Tracer& tracer) const override {
    // Keys are marked like values, so object keys are held strongly.
    Object::Trace(tracer);
    for (const Entry& e : entries) {
      TraceValue(tracer, e.key);
      TraceValue(tracer, e.value);
    }
  }
};

Object* AllocDictionary(VM& vm, ClassObject*) {
  return vm.heap().Make<DictionaryObject>();
}

Value GetQualifiedClassName(VM& vm, Value, Args args) {
  return vm.Str(QualifiedClassName(vm, Arg(args, 0)));
}

Value GetQualifiedSuperclassName(VM& vm, Value, Args args) {
  const Value v = Arg(args, 0);
  // A class object gives its own superclass; any other value uses its class.
  ClassObject* klass = v.IsObject() && v.object->kind() == ObjectKind::kClass
                           ? static_cast<ClassObject*>(v.object)
                           : vm.ClassOf(v);
  // Null when no class is found or it has no superclass.
  if (!klass || !klass->super_class) return Value::Null();
  return vm.Str(klass->super_class->full_name);
}

Value GetDefinitionByName(VM& vm, Value, Args args) {
  const std::u16string name = vm.ToText(Arg(args, 0));
  std::u16string package, local = name;
  // "::" takes precedence over ".": "flash.display::Sprite" and "flash.display.Sprite" both split
  // into package flash.display and name Sprite; a bare name uses the empty package.
  const std::size_t colons = name.rfind(u"::");
  if (colons != std::u16string::npos) {
    package = name.substr(0, colons);
    local = name.substr(colons + 2);
  } else if (const std::size_t dot = name.rfind(u'.'); dot != std::u16string::npos) {
    package = name.substr(0, dot);
    local = name.substr(dot + 1);
  }
  const Multiname mn =
      Multiname::Qualified(vm.GetNamespace(NamespaceKind::kPackage, package), vm.Intern(local));
  if (Object* holder = vm.FindDefinition(mn)) return vm.GetProperty(Value::Obj(holder), mn);
  // The message names the definition without its package.
  vm.ThrowError(ErrorType::kReferenceError, 1065, {local});
}

Value GetTimer(VM& vm, Value, Args) {
  return Value::Int(static_cast<std::int32_t>(vm.timer_ms()));
}

Value AddTimer(VM& vm, Args args, bool repeat) {
  const Value function = Arg(args, 0);
  if (!function.IsObject() || function.object->kind() != ObjectKind::kFunction)
    vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(function), u"Function"});
  // Arguments after the delay are passed on to the callback; with fewer than three, the list is
  // empty.
  std::vector<Value> rest(args.size() > 2 ? args.begin() + 2 : args.end(), args.end());
  // The delay is converted with ToNumber, and the VM's timer id is returned.
  return Value::Int(vm.AddTimer(function, vm.ToNumber(Arg(args, 1)), repeat, std::move(rest)));
}
Value SetTimeout(VM& vm, Value, Args args) {
  return AddTimer(vm, args, false);
}
Value SetInterval(VM& vm, Value, Args args) {
  return AddTimer(vm, args, true);
}
Value ClearTimer(VM& vm, Value, Args args) {
  // clearTimeout and clearInterval both pass the id, converted with ToInt32, to the same VM call.
  vm.ClearTimer(vm.ToInt32(Arg(args, 0)));
  return Value();
}

}  // namespace

void DefinePackageConstant(VM& vm, const std::u16string& package, const std::u16string& name,
                           const Value& value) {
  // The constant is first defined under the public name to create its binding; that binding is
  // then moved to a key in the package namespace, and the public key is erased.
  vm.DefineConstant(vm.builtin_global, name, value);
  Traits* traits = vm.builtin_global->traits();
  const PropKey public_key = vm.PublicKey(name);
  const Binding binding = traits->bindings[public_key];
  traits->bindings.erase(public_key);
  traits->bindings[PropKey{vm.GetNamespace(NamespaceKind::kPackage, package), vm.Intern(name)}] = binding;
}

void InstallUtilsPackage(VM& vm) {
  const std::u16string package = u"flash.utils";
  vm.DefineGlobalFunction(package, u"getQualifiedClassName", GetQualifiedClassName, 1);
  vm.DefineGlobalFunction(package, u"getQualifiedSuperclassName", GetQualifiedSuperclassName, 1);
  // The avmplus package offers the same name lookup.
  vm.DefineGlobalFunction(u"avmplus", u"getQualifiedClassName", GetQualifiedClassName, 1);
  vm.DefineGlobalFunction(package, u"getDefinitionByName", GetDefinitionByName, 1);
  vm.DefineGlobalFunction(package, u"getTimer", GetTimer, 0);
  vm.DefineGlobalFunction(package, u"setTimeout", SetTimeout, 2);
  vm.DefineGlobalFunction(package, u"setInterval", SetInterval, 2);
  vm.DefineGlobalFunction(package, u"clearTimeout", ClearTimer, 1);
  vm.DefineGlobalFunction(package, u"clearInterval", ClearTimer, 1);
  ClassObject* dictionary = vm.DefineClass(package, u"Dictionary", vm.object_class, AllocDictionary);
  dictionary->is_sealed = false;
  InstallProxyClass(vm);
}

}  // namespace gleam::avm2

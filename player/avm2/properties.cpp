// Property access, calls and construction.
#include <cmath>

#include "player/avm2/builtins.h"
#include "player/avm2/vm.h"

namespace gleam::avm2 {
namespace {

// Kinds whose GetKey, SetKey, HasKey and DeleteKey hooks are tried for public names before dynamic
// properties. Objects of every other kind skip those hooks.
bool IsExotic(const Object* o) {
  switch (o->kind()) {
    case ObjectKind::kArray:
    case ObjectKind::kVector:
    case ObjectKind::kDictionary:
    case ObjectKind::kProxy:
    case ObjectKind::kXml:
    case ObjectKind::kXmlList:
    case ObjectKind::kByteArray:
    case ObjectKind::kBoxed: return true;
    default: return false;
  }
}

// Text of a name for error messages. A multiname with no name shows as "*".
std::u16string NameText(const Multiname& name) {
  return name.name ? name.name->text() : u"*";
}

// Replaces the first "::" with a dot, so "a.b::C" becomes "a.b.C". A name without "::" is returned
// unchanged.
std::u16string Dotted(const std::u16string& name) {
  const std::size_t colons = name.find(u"::");
  if (colons == std::u16string::npos) return name;
  std::u16string out = name.substr(0, colons);
  out.push_back(u'.');
  out.append(name, colons + 2, std::u16string::npos);
  return out;
}

}  // namespace

// A name is public if it matches any namespace, or if any of its namespaces is the public one, the
// AS3 one, or a plain namespace with an empty URI. A multiname with zero namespaces is never
// public.
bool VM::IsPublicName(const Multiname& name) const {
  if (name.any_ns) return true;
  const Namespace* const* ns = name.Namespaces();
  for (std::size_t i = 0; i < name.ns_count; ++i) {
    const Namespace* n = ns[i];
    if (n == public_ns_ || n == as3_ns_) return true;
    if (n->kind == NamespaceKind::kNamespace && n->uri->size() == 0) return true;
  }
  return false;
}

// Null traits or an unnamed multiname find nothing. For `*::name` the first binding with that name
// in the map's iteration order wins, whatever its namespace. Otherwise namespaces are tried in
// their listed order and the first hit wins. The matching key is written to `found` when it is
// given.
const Binding* VM::FindBinding(Traits* traits, const Multiname& name, PropKey* found) {
  if (!traits || !name.name) return nullptr;
  if (name.any_ns) {
    for (const auto& [key, binding] : traits->bindings) {
      if (key.name == name.name) {
        if (found) *found = key;
        return &binding;
      }
    }
    return nullptr;
  }
  const Namespace* const* ns = name.Namespaces();
  for (std::size_t i = 0; i < name.ns_count; ++i) {
    const PropKey key{ns[i], name.name};
    if (const Binding* b = traits->Find(key)) {
      if (found) *found = key;
      return b;
    }
  }
  return nullptr;
}

// Binds a vtable entry to `object`. A native entry becomes a NativeFunction whose bound receiver
// is the object. Any other entry becomes a MethodClosure that carries its scope and declaring
// class. Both kinds get Function's traits and prototype.
Value VM::MakeMethodClosure(Object* object, const MethodEntry& entry) {
  if (entry.native) {
    NativeFunction* fn = heap_.Make<NativeFunction>(entry.native, u"", 0, Value::Obj(object), true);
    fn->Init(function_class, function_class->instance_traits, function_class->prototype);
    return Value::Obj(fn);
  }
  MethodClosure* closure = heap_.Make<MethodClosure>(entry.abc, entry.scope, Value::Obj(object), true);
  closure->declaring = entry.declaring;
  closure->Init(function_class, function_class->instance_traits, function_class->prototype);
  return Value::Obj(closure);
}

// Native entries are called directly. Interpreted ones go through Invoke with the declaring class,
// so that super lookups inside them resolve against it.
Value VM::CallMethodEntry(const MethodEntry& entry, const Value& this_value, Args args) {
  if (entry.native) return entry.native(*this, this_value, args);
  return Invoke(entry.abc, entry.scope, this_value, args, entry.declaring);
}

static bool IsXmlObject(const Value& v) {
  return v.IsObject() && (v.object->kind() == ObjectKind::kXml || v.object->kind() == ObjectKind::kXmlList);
}

// Lookup order is: XML handling, trait bindings, proxy, exotic key hooks, own dynamic properties,
// then dynamic properties along the prototype chain. Primitives have no Object, so `o` stays null
// and only their class's traits and prototype are searched. Null and undefined throw distinct
// TypeErrors.
Value VM::GetProperty(const Value& object, const Multiname& name) {
  if (IsXmlObject(object)) return XmlGetProperty(*this, object.object, name);
  Object* o = nullptr;
  Traits* traits = nullptr;
  Object* proto = nullptr;
  if (object.IsObject()) {
    o = object.object;
    traits = o->traits();
    proto = o->proto();
  } else if (object.IsNull()) {
    ThrowError(ErrorType::kTypeError, 1009);
  } else if (object.IsUndefined()) {
    ThrowError(ErrorType::kTypeError, 1010);
  } else {
    ClassObject* klass = ClassOf(object);
    traits = klass->instance_traits;
    proto = klass->prototype;
  }
  Multiname plain = name;
  // A runtime key with no name is stringified and interned so trait and dynamic lookups can use
  // it, e.g. key 3 becomes "3". Exotic hooks still receive the raw key.
  if (name.has_key && !name.name) plain.name = Intern(ToString(name.key));
  // A proxy's traits answer only names in a namespace; `*::name` goes to the proxy.
  if (o && o->kind() == ObjectKind::kProxy && name.any_ns) return ProxyGetProperty(*this, o, name);
  if (const Binding* b = FindBinding(traits, plain)) {
    switch (b->kind) {
      case BindingKind::kSlot:
      case BindingKind::kConst:
      // A primitive has no slots, so a slot binding read through one yields undefined.
      case BindingKind::kClass: return o ? o->slots()[b->slot] : Value();
      case BindingKind::kMethod:
        // A method read from a primitive is wrapped as a NativeFunction bound to the primitive
        // value itself, because MakeMethodClosure needs an Object.
        if (!o) {
          const MethodEntry& entry = traits->vtable[b->method];
          NativeFunction* fn = heap_.Make<NativeFunction>(entry.native, u"", 0, object, true);
          fn->Init(function_class, function_class->instance_traits, function_class->prototype);
          return Value::Obj(fn);
        }
        return MakeMethodClosure(o, traits->vtable[b->method]);
      case BindingKind::kAccessor:
        // An accessor with no getter is write-only and cannot be read.
        if (b->getter < 0)
          ThrowError(ErrorType::kReferenceError, 1077, {NameText(plain), Dotted(ClassNameOf(object))});
        return CallMethodEntry(traits->vtable[b->getter], object, {});
    }
  }
  // The proxy is asked only after declared traits, so declared members shadow the proxy's handler.
  if (o && o->kind() == ObjectKind::kProxy) return ProxyGetProperty(*this, o, name);
  const bool is_public = IsPublicName(name);
  // If the hook returns false, the key is not the hook's to answer and lookup continues with
  // dynamic properties.
  if (o && is_public && IsExotic(o) && (name.has_key || plain.name)) {
    Value out;
    if (o->GetKey(*this, name.has_key ? name.key : Value::Str(plain.name), &out)) return out;
  }
  if (is_public && plain.name) {
    if (o) {
      if (DynamicProperties* dyn = o->dynamic_if_any())
        if (Value* v = dyn->Find(plain.name)) return *v;
    }
    for (Object* p = proto; p; p = p->proto()) {
      if (DynamicProperties* dyn = p->dynamic_if_any())
        if (Value* v = dyn->Find(plain.name)) return *v;
    }
  }
  // A missing property throws on sealed objects and primitives. On dynamic objects it reads as
  // undefined.
  if (!o || !o->is_dynamic()) {
    ThrowError(ErrorType::kReferenceError, 1069, {NameText(plain), Dotted(ClassNameOf(object))});
  }
  return Value();
}

// `init` permits writes to const and class slots, which otherwise throw. The order of checks
// mirrors GetProperty, but null and undefined are rejected before XML handling.
void VM::SetProperty(const Value& object, const Multiname& name, const Value& value, bool init) {
  if (object.IsNull()) ThrowError(ErrorType::kTypeError, 1009);
  if (object.IsUndefined()) ThrowError(ErrorType::kTypeError, 1010);
  if (IsXmlObject(object)) return XmlSetProperty(*this, object.object, name, value);
  Multiname plain = name;
  if (name.has_key && !name.name) plain.name = Intern(ToString(name.key));
  // A primitive can only be written through a setter declared on its class. Anything else throws,
  // so primitives never gain dynamic properties.
  if (!object.IsObject()) {
    ClassObject* klass = ClassOf(object);
    if (const Binding* b = FindBinding(klass->instance_traits, plain);
        b && b->kind == BindingKind::kAccessor && b->setter >= 0) {
      const Value arg[] = {value};
      CallMethodEntry(klass->instance_traits->vtable[b->setter], object, arg);
      return;
    }
    ThrowError(ErrorType::kReferenceError, 1056, {NameText(plain), ClassNameOf(object)});
  }
  Object* o = object.object;
  Traits* traits = o->traits();
  if (const Binding* b = FindBinding(traits, plain)) {
    switch (b->kind) {
      case BindingKind::kConst:
      case BindingKind::kClass:
        if (!init)
          ThrowError(ErrorType::kReferenceError, 1074, {NameText(plain), Dotted(ClassNameOf(object))});
        [[fallthrough]];
      // Slot writes are coerced to the slot's declared type before they are stored.
      case BindingKind::kSlot: o->slots()[b->slot] = CoerceToType(value, traits->slots[b->slot].type); return;
      case BindingKind::kMethod:
        // Method bindings cannot be reassigned.
        ThrowError(ErrorType::kReferenceError, 1037, {NameText(plain), Dotted(ClassNameOf(object))});
      case BindingKind::kAccessor: {
        // An accessor without a setter is read-only and throws the same error as a const.
        if (b->setter < 0)
          ThrowError(ErrorType::kReferenceError, 1074, {NameText(plain), Dotted(ClassNameOf(object))});
        const Value arg[] = {value};
        CallMethodEntry(traits->vtable[b->setter], object, arg);
        return;
      }
    }
  }
  if (o->kind() == ObjectKind::kProxy) return ProxySetProperty(*this, o, name, value);
  const bool is_public = IsPublicName(name);
  if (is_public && IsExotic(o) && (name.has_key || plain.name)) {
    if (o->SetKey(*this, name.has_key ? name.key : Value::Str(plain.name), value)) return;
  }
  // A dynamic write needs a public, non-null name on a dynamic object. Set either creates the
  // entry or overwrites it.
  if (!is_public || !o->is_dynamic() || !plain.name)
    ThrowError(ErrorType::kReferenceError, 1056, {NameText(plain), Dotted(ClassNameOf(object))});
  o->dynamic().Set(plain.name, value);
}

// Follows GetProperty's order, but it answers with a bool and never throws for a missing name. A
// proxy is consulted before traits.
bool VM::HasProperty(const Value& object, const Multiname& name) {
  if (IsXmlObject(object)) return XmlHasProperty(*this, object.object, name);
  Object* o = nullptr;
  Traits* traits = nullptr;
  Object* proto = nullptr;
  if (object.IsObject()) {
    o = object.object;
    traits = o->traits();
    proto = o->proto();
  } else if (object.IsNullish()) {
    ThrowError(ErrorType::kTypeError, object.IsNull() ? 1009 : 1010);
  } else {
    ClassObject* klass = ClassOf(object);
    traits = klass->instance_traits;
    proto = klass->prototype;
  }
  Multiname plain = name;
  if (name.has_key && !name.name) plain.name = Intern(ToString(name.key));
  // A proxy answers for its traits too.
  if (o && o->kind() == ObjectKind::kProxy) return ProxyHasProperty(*this, o, name);
  // A binding of any kind counts, including write-only accessors.
  if (FindBinding(traits, plain)) return true;
  const bool is_public = IsPublicName(name);
  if (o && is_public && IsExotic(o) && (name.has_key || plain.name)) {
    bool has = false;
    if (o->HasKey(*this, name.has_key ? name.key : Value::Str(plain.name), &has)) return has;
  }
  if (!is_public || !plain.name) return false;
  if (o)
    if (DynamicProperties* dyn = o->dynamic_if_any(); dyn && dyn->Find(plain.name)) return true;
  for (Object* p = proto; p; p = p->proto())
    if (DynamicProperties* dyn = p->dynamic_if_any(); dyn && dyn->Find(plain.name)) return true;
  return false;
}

// Primitives report false. Trait bindings cannot be deleted: dynamic objects and class objects
// report false, and sealed objects throw.
bool VM::DeleteProperty(const Value& object, const Multiname& name) {
  if (object.IsNullish()) ThrowError(ErrorType::kTypeError, object.IsNull() ? 1009 : 1010);
  if (!object.IsObject()) return false;
  if (IsXmlObject(object)) return XmlDeleteProperty(*this, object.object, name);
  Object* o = object.object;
  Multiname plain = name;
  if (name.has_key && !name.name) plain.name = Intern(ToString(name.key));
  if (FindBinding(o->traits(), plain)) {
    if (o->is_dynamic() || o->kind() == ObjectKind::kClass) return false;
    ThrowError(ErrorType::kReferenceError, 1120, {NameText(plain), Dotted(ClassNameOf(object))});
  }
  if (o->kind() == ObjectKind::kProxy) return ProxyDeleteProperty(*this, o, name);
  const bool is_public = IsPublicName(name);
  if (is_public && IsExotic(o) && (name.has_key || plain.name)) {
    bool deleted = false;
    if (o->DeleteKey(*this, name.has_key ? name.key : Value::Str(plain.name), &deleted)) return deleted;
  }
  if (!is_public || !plain.name) return false;
  // Returns true even when the name was absent or the object has no dynamic storage.
  if (DynamicProperties* dyn = o->dynamic_if_any()) dyn->Delete(plain.name);
  return true;
}

// `lex` makes a function found by lookup run with a null receiver. Methods found in traits always
// receive `object` as this.
Value VM::CallProperty(const Value& object, const Multiname& name, Args args, bool lex) {
  Traits* traits = nullptr;
  if (object.IsObject()) {
    traits = object.object->traits();
  } else if (object.IsNullish()) {
    ThrowError(ErrorType::kTypeError, object.IsNull() ? 1009 : 1010);
  } else {
    traits = ClassOf(object)->instance_traits;
  }
  Multiname plain = name;
  if (name.has_key && !name.name) plain.name = Intern(ToString(name.key));
  // Only method bindings are called directly. Slots and accessors that hold functions are read
  // through GetProperty.
  if (const Binding* b = FindBinding(traits, plain); b && b->kind == BindingKind::kMethod)
    return CallMethodEntry(traits->vtable[b->method], object, args);
  if (object.IsObject() && object.object->kind() == ObjectKind::kProxy)
    return ProxyCall(*this, object.object, name, args);
  // XML and XMLList methods live on the prototype and win over child names.
  if (object.IsObject() &&
      (object.object->kind() == ObjectKind::kXml || object.object->kind() == ObjectKind::kXmlList) &&
      plain.name && IsPublicName(name)) {
    for (Object* p = object.object->proto(); p; p = p->proto()) {
      if (DynamicProperties* dyn = p->dynamic_if_any())
        if (Value* v = dyn->Find(plain.name)) return Call(*v, object, args);
    }
  }
  const Value function = GetProperty(object, name);
  // The value must be a function or a class, since classes are callable as conversions in Call. On
  // XML a non-callable result goes to XmlCallFallback instead of throwing.
  if (!function.IsObject() ||
      (function.object->kind() != ObjectKind::kFunction && function.object->kind() != ObjectKind::kClass)) {
    if (object.IsObject() && object.object->kind() == ObjectKind::kXml)
      return XmlCallFallback(*this, object, plain, args);
    ThrowError(ErrorType::kTypeError, 1006, {NameText(plain)});
  }
  return Call(function, lex ? Value::Null() : object, args);
}

Value VM::ConstructProperty(const Value& object, const Multiname& name, Args args) {
  // Any object passes this check. Construct rejects objects that are neither classes nor
  // functions.
  const Value constructor = GetProperty(object, name);
  if (!constructor.IsObject()) ThrowError(ErrorType::kTypeError, 1007);
  return Construct(constructor, args);
}

// Resolves against the base class's instance traits, so an overridden member yields the base
// version. Slot bindings, a missing getter, or a method read from a primitive fall back to an
// ordinary GetProperty on the object.
Value VM::GetSuper(const Value& object, ClassObject* base, const Multiname& name) {
  if (!base) ThrowError(ErrorType::kReferenceError, 1069, {NameText(name), u"Object"});
  Traits* traits = base->instance_traits;
  if (const Binding* b = FindBinding(traits, name)) {
    switch (b->kind) {
      case BindingKind::kMethod:
        if (object.IsObject()) return MakeMethodClosure(object.object, traits->vtable[b->method]);
        break;
      case BindingKind::kAccessor:
        if (b->getter >= 0) return CallMethodEntry(traits->vtable[b->getter], object, {});
        break;
      default: break;
    }
  }
  return GetProperty(object, name);
}

void VM::SetSuper(const Value& object, ClassObject* base, const Multiname& name, const Value& value) {
  // Only a base-class setter is honoured here. Every other case falls to SetProperty, which uses
  // the object's own traits.
  if (base) {
    Traits* traits = base->instance_traits;
    if (const Binding* b = FindBinding(traits, name);
        b && b->kind == BindingKind::kAccessor && b->setter >= 0) {
      const Value arg[] = {value};
      CallMethodEntry(traits->vtable[b->setter], object, arg);
      return;
    }
  }
  SetProperty(object, name, value);
}

// Tries a base-class trait method, then a function in the base prototype chain's dynamic
// properties. Anything else, including a null base, throws.
Value VM::CallSuper(const Value& object, ClassObject* base, const Multiname& name, Args args) {
  if (base) {
    Traits* traits = base->instance_traits;
    if (const Binding* b = FindBinding(traits, name); b && b->kind == BindingKind::kMethod)
      return CallMethodEntry(traits->vtable[b->method], object, args);
    // Native classes keep their methods on the prototype.
    if (name.name && IsPublicName(name)) {
      for (Object* p = base->prototype; p; p = p->proto()) {
        if (DynamicProperties* dyn = p->dynamic_if_any())
          if (Value* v = dyn->Find(name.name)) return Call(*v, object, args);
      }
    }
  }
  ThrowError(ErrorType::kReferenceError, 1070, {NameText(name), base ? Dotted(base->full_name) : u"Object"});
}

// Only native calls are counted against max_call_depth here. Restore puts back current_native and
// the depth counter when the scope exits, including by unwinding, so nested native calls see the
// right current function.
Value VM::Call(const Value& function, const Value& this_value, Args args) {
  if (function.IsObject()) {
    Object* f = function.object;
    if (f->kind() == ObjectKind::kFunction) {
      FunctionObject* fn = static_cast<FunctionObject*>(f);
      NativeFunction* saved = current_native;
      auto* native = dynamic_cast<NativeFunction*>(fn);
      if (native) {
        // Native code can recurse through conversions (an array that contains itself).
        if (call_depth >= limits_.max_call_depth) ThrowError(ErrorType::kError, 1023);
        current_native = native;
        ++call_depth;
      }
      struct Restore {
        VM* vm;
        NativeFunction* saved;
        bool counted;
        ~Restore() {
          vm->current_native = saved;
          if (counted) --vm->call_depth;
        }
      } restore{this, saved, native != nullptr};
      return fn->Call(*this, this_value, args);
    }
    // The first native_call found walking up the superclass chain handles the call, and it
    // receives the called class. Without one, the call is a cast: exactly one argument is coerced
    // to the class, and e.g. two arguments throw with "2".
    if (f->kind() == ObjectKind::kClass) {
      ClassObject* klass = static_cast<ClassObject*>(f);
      for (ClassObject* c = klass; c; c = c->super_class)
        if (c->native_call) return c->native_call(*this, klass, args);
      if (args.size() != 1)
        ThrowError(ErrorType::kArgumentError, 1112, {NumberToString(static_cast<double>(args.size()))});
      return Coerce(args[0], klass);
    }
  }
  ThrowError(ErrorType::kTypeError, 1006, {u"value"});
}

// Calling a primitive class's native_call returns a primitive rather than an instance.
Value VM::Construct(const Value& constructor, Args args) {
  if (constructor.IsObject()) {
    Object* c = constructor.object;
    if (c->kind() == ObjectKind::kClass) {
      ClassObject* klass = static_cast<ClassObject*>(c);
      // Boxed primitives are the primitives themselves.
      if (klass == number_class || klass == int_class || klass == uint_class || klass == string_class ||
          klass == boolean_class)
        return klass->native_call(*this, klass, args);
      return Value::Obj(ConstructClass(klass, args));
    }
    if (c->kind() == ObjectKind::kFunction) {
      // Only interpreted closures can construct. A native function throws.
      auto* closure = dynamic_cast<MethodClosure*>(c);
      if (!closure) ThrowError(ErrorType::kTypeError, 1115, {u"value"});
      Object* instance = NewObject();
      const Value prototype = GetPublic(constructor, u"prototype");
      // The new object inherits from the function's public "prototype" only when that value is an
      // object.
      if (prototype.IsObject()) instance->set_proto(prototype.object);
      const Value result = Call(constructor, Value::Obj(instance), args);
      // An object returned by the function replaces the freshly made instance.
      if (result.IsObject()) return result;
      return Value::Obj(instance);
    }
  }
  ThrowError(ErrorType::kTypeError, 1007);
}

// Interfaces throw. The allocator comes from the nearest class in the chain that defines one,
// otherwise a plain Object is used. Init always uses the most derived class's traits and
// prototype.
Object* VM::ConstructClass(ClassObject* klass, Args args) {
  if (klass->is_interface) ThrowError(ErrorType::kTypeError, 1007);
  NativeAlloc alloc = nullptr;
  for (ClassObject* c = klass; c && !alloc; c = c->super_class) alloc = c->alloc;
  Object* instance = alloc ? alloc(*this, klass) : heap_.Make<Object>();
  instance->Init(klass, klass->instance_traits, klass->prototype);
  instance->set_dynamic(!klass->is_sealed);
  RunConstructor(klass, instance, args);
  return instance;
}

// Only the nearest iinit or native_ctor up the chain runs, and the search stops there. Reaching a
// null class runs nothing.
void VM::RunConstructor(ClassObject* klass, Object* instance, Args args) {
  if (!klass) return;
  if (klass->iinit) {
    Invoke(klass->iinit, klass->scope, Value::Obj(instance), args, klass);
    return;
  }
  if (klass->native_ctor) {
    klass->native_ctor(*this, instance, args);
    return;
  }
  RunConstructor(klass->super_class, instance, args);
}

Object* VM::NewObject() {
  Object* object = heap_.Make<Object>();
  object->Init(object_class, object_class->instance_traits, object_class->prototype);
  return object;
}

// Works while function_class is still null, leaving traits and prototype null.
Object* VM::NewFunction(NativeFn fn, const std::u16string& name, int length) {
  NativeFunction* function = heap_.Make<NativeFunction>(fn, name, length);
  function->Init(function_class, function_class ? function_class->instance_traits : nullptr,
                 function_class ? function_class->prototype : nullptr);
  return function;
}

MethodClosure* VM::NewClosure(MethodInfo* method, ScopeChain* scope) {
  // An unbound closure: its receiver is undefined.
  MethodClosure* closure = heap_.Make<MethodClosure>(method, scope, Value(), false);
  closure->Init(function_class, function_class->instance_traits, function_class->prototype);
  return closure;
}

// Walks the prototype chain starting from v's proto, never v itself, comparing each link with the
// class's prototype. Primitives start from their class's prototype, and null or undefined always
// give false. A function whose "prototype" is not an object leaves `prototype` null, so nothing
// matches.
bool VM::Instanceof(const Value& v, const Value& klass) {
  if (!klass.IsObject()) ThrowError(ErrorType::kTypeError, 1040);
  Object* prototype = nullptr;
  if (klass.object->kind() == ObjectKind::kClass) {
    prototype = static_cast<ClassObject*>(klass.object)->prototype;
  } else if (klass.object->kind() == ObjectKind::kFunction) {
    const Value p = GetPublic(klass, u"prototype");
    if (p.IsObject()) prototype = p.object;
  } else {
    ThrowError(ErrorType::kTypeError, 1040);
  }
  Object* start = nullptr;
  if (v.IsObject()) {
    start = v.object->proto();
  } else if (!v.IsNullish()) {
    start = ClassOf(v)->prototype;
  }
  for (Object* p = start; p; p = p->proto())
    if (p == prototype) return true;
  return false;
}

}  // namespace gleam::avm2

// flash.utils.Proxy and the flash_proxy namespace: every property access that the class's
// traits do not answer goes to the proxy's flash_proxy methods, with the name as a QName.
#include "player/avm2/builtins.h"
#include "player/avm2/xml.h"

namespace gleam::avm2 {
namespace {

// The namespace URI that every flash_proxy method is keyed under; ProxyNamespace resolves it
// through GetNamespace on each call, so installed methods and later lookups share one namespace.
constexpr char16_t kProxyUri[] = u"http://www.adobe.com/2006/actionscript/flash/proxy";

const Namespace* ProxyNamespace(VM& vm) {
  return vm.GetNamespace(NamespaceKind::kNamespace, kProxyUri);
}

// Dispatches through the VM's ordinary property call on the proxy, so a subclass override of the
// flash_proxy method is what runs; when it is not overridden, the base version installed below
// throws.
Value CallProxyMethod(VM& vm, Object* proxy, const char16_t* method, Args args) {
  return vm.CallProperty(Value::Obj(proxy), Multiname::Qualified(ProxyNamespace(vm), vm.Intern(method)),
                         args);
}

// For-in over a proxy asks nextNameIndex for each next position and nextName or nextValue
// for what stands there.
class ProxyObject : public Object {
 public:
  ProxyObject() : Object(ObjectKind::kProxy) {}
  // The index nextNameIndex returns goes through ToInt32 and is then reinterpreted as unsigned;
  // the result is always true, so the end of enumeration is decided only by the value written to
  // *next.
  bool NextIndex(VM& vm, std::uint32_t index, std::uint32_t* next) override {
    const Value arg[] = {Value::Int(static_cast<std::int32_t>(index))};
    *next = static_cast<std::uint32_t>(vm.ToInt32(CallProxyMethod(vm, this, u"nextNameIndex", arg)));
    return true;
  }
  // Name and value are fetched by separate script calls, each given the same index.
  Value EnumName(VM& vm, std::uint32_t index) override {
    const Value arg[] = {Value::Int(static_cast<std::int32_t>(index))};
    return CallProxyMethod(vm, this, u"nextName", arg);
  }
  Value EnumValue(VM& vm, std::uint32_t index) override {
    const Value arg[] = {Value::Int(static_cast<std::int32_t>(index))};
    return CallProxyMethod(vm, this, u"nextValue", arg);
  }
};

// The class argument is ignored, so every Proxy subclass instance is a ProxyObject and gets the
// enumeration hooks above.
Object* AllocProxy(VM& vm, ClassObject*) {
  return vm.heap().Make<ProxyObject>();
}

// The name the proxy's methods see: a QName in the name's namespace (the public one when
// the name may be in several), in no namespace for `*::name`, or the QName the script gave.
Value ProxyName(VM& vm, const Multiname& name) {
  // A QName object supplied as the runtime key is passed through untouched, keeping its own
  // namespace and attribute flag.
  if (name.has_key && name.key.IsObject() && name.key.object->kind() == ObjectKind::kQName) return name.key;
  // Local name: the static name if present, else the runtime key converted to a string, else "*".
  String* local = name.name ? name.name : (name.has_key ? vm.ToString(name.key) : vm.Intern(u"*"));
  // With a wildcard or empty namespace set, a runtime key gives a QName whose URI is the empty
  // string, while a static name gets a null URI from MakeQName.
  if (name.any_ns || name.ns_count == 0) {
    if (name.has_key) return MakeQName(vm, vm.Intern(u""), local);
    return MakeQName(vm, nullptr, local);
  }
  const Namespace* const* namespaces = name.Namespaces();
  // The public namespace wins when it is in the set; otherwise the first entry is used, e.g. a set
  // of {a private namespace, public} yields public.
  const Namespace* chosen = namespaces[0];
  for (std::size_t i = 0; i < name.ns_count; ++i) {
    if (namespaces[i] == vm.public_ns()) {
      chosen = namespaces[i];
      break;
    }
  }
  Value qname = MakeQName(vm, chosen->uri, local);
  // Only this branch copies the attribute flag onto the QName; the wildcard branch leaves
  // MakeQName's default.
  static_cast<QNameObject*>(qname.object)->attribute = name.attribute;
  return qname;
}

// One native per flash_proxy method, each raising Error with its own id; it runs when a subclass
// calls or triggers a method it did not override.
template <int kErrorId>
Value NotOverridden(VM& vm, Value, Args) {
  vm.ThrowError(ErrorType::kError, kErrorId);
}

// True only for a QName argument whose attribute flag is set; strings and any other value give
// false.
Value IsAttribute(VM&, Value, Args args) {
  const Value name = Arg(args, 0);
  if (name.IsObject() && name.object->kind() == ObjectKind::kQName)
    return Value::Bool(static_cast<QNameObject*>(name.object)->attribute);
  return Value::Bool(false);
}

// Appends the native to the instance vtable, records its key at the same position in method_keys,
// and binds the key to that new slot; the slot index is read after the push, so the order of these
// steps matters.
void DefineProxyMethod(VM& vm, ClassObject* klass, const char16_t* name, NativeFn fn) {
  Traits* traits = klass->instance_traits;
  const PropKey key{ProxyNamespace(vm), vm.Intern(name)};
  traits->vtable.push_back(MethodEntry{nullptr, nullptr, fn, klass});
  traits->method_keys.push_back(key);
  Binding binding{BindingKind::kMethod};
  binding.method = static_cast<std::int32_t>(traits->vtable.size() - 1);
  traits->bindings[key] = binding;
}

}  // namespace

// The proxy name comes first, then the call's own arguments in order, e.g. p.foo(1, 2) becomes
// callProperty(QName foo, 1, 2).
Value ProxyCall(VM& vm, Object* proxy, const Multiname& name, Args args) {
  std::vector<Value> call_args;
  call_args.reserve(args.size() + 1);
  call_args.push_back(ProxyName(vm, name));
  call_args.insert(call_args.end(), args.begin(), args.end());
  return CallProxyMethod(vm, proxy, u"callProperty", call_args);
}

Value ProxyGetProperty(VM& vm, Object* proxy, const Multiname& name) {
  const Value arg[] = {ProxyName(vm, name)};
  return CallProxyMethod(vm, proxy, u"getProperty", arg);
}

void ProxySetProperty(VM& vm, Object* proxy, const Multiname& name, const Value& value) {
  const Value args[] = {ProxyName(vm, name), value};
  CallProxyMethod(vm, proxy, u"setProperty", args);
}

bool ProxyHasProperty(VM& vm, Object* proxy, const Multiname& name) {
  // The `in` operator gives its key as a string.
  const Value arg[] = {Value::Str(vm.ToString(ProxyName(vm, name)))};
  // Whatever hasProperty returns is reduced with ToBoolean.
  return vm.ToBoolean(CallProxyMethod(vm, proxy, u"hasProperty", arg));
}

bool ProxyDeleteProperty(VM& vm, Object* proxy, const Multiname& name) {
  const Value arg[] = {ProxyName(vm, name)};
  // deleteProperty's result is reduced to a boolean the same way.
  return vm.ToBoolean(CallProxyMethod(vm, proxy, u"deleteProperty", arg));
}

Value ProxyGetDescendants(VM& vm, Object* proxy, const Multiname& name) {
  const Value arg[] = {ProxyName(vm, name)};
  return CallProxyMethod(vm, proxy, u"getDescendants", arg);
}

// Proxy extends Object; nine of its flash_proxy methods throw until overridden, and isAttribute
// alone has a working body.
void InstallProxyClass(VM& vm) {
  ClassObject* klass = vm.DefineClass(u"flash.utils", u"Proxy", vm.object_class, AllocProxy);
  DefineProxyMethod(vm, klass, u"getProperty", NotOverridden<2088>);
  DefineProxyMethod(vm, klass, u"setProperty", NotOverridden<2089>);
  DefineProxyMethod(vm, klass, u"callProperty", NotOverridden<2090>);
  DefineProxyMethod(vm, klass, u"hasProperty", NotOverridden<2091>);
  DefineProxyMethod(vm, klass, u"deleteProperty", NotOverridden<2092>);
  DefineProxyMethod(vm, klass, u"getDescendants", NotOverridden<2093>);
  DefineProxyMethod(vm, klass, u"nextNameIndex", NotOverridden<2105>);
  DefineProxyMethod(vm, klass, u"nextName", NotOverridden<2106>);
  DefineProxyMethod(vm, klass, u"nextValue", NotOverridden<2107>);
  DefineProxyMethod(vm, klass, u"isAttribute", IsAttribute);
  // The flash_proxy package constant wraps the same namespace used to key the methods above, so
  // methods a script declares in flash_proxy replace these ones.
  DefinePackageConstant(vm, u"flash.utils", u"flash_proxy",
                        MakeNamespaceObject(vm, ProxyNamespace(vm), nullptr));
}

}  // namespace gleam::avm2

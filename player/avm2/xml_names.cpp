// Namespace and QName, and the names E4X matches nodes by.
#include "player/avm2/xml.h"

namespace gleam::avm2 {
namespace {

// Downcast checked by object kind. It gives null for any other value, primitives included.
NamespaceObject* AsNamespace(const Value& v) {
  if (v.IsObject() && v.object->kind() == ObjectKind::kNamespace)
    return static_cast<NamespaceObject*>(v.object);
  return nullptr;
}

// Same checked downcast, for QName.
QNameObject* AsQName(const Value& v) {
  if (v.IsObject() && v.object->kind() == ObjectKind::kQName) return static_cast<QNameObject*>(v.object);
  return nullptr;
}

Object* AllocNamespace(VM& vm, ClassObject*) {
  return vm.heap().Make<NamespaceObject>();
}

Object* AllocQName(VM& vm, ClassObject*) {
  return vm.heap().Make<QNameObject>();
}

// The uri is interned. vm_ns is the VM namespace of kind kNamespace for the same uri text, and
// NamespaceOf later returns it. A null prefix means no prefix has been chosen.
void SetNamespace(VM& vm, NamespaceObject* ns, String* prefix, String* uri) {
  ns->prefix = prefix;
  ns->uri = vm.Intern(uri);
  ns->vm_ns = vm.GetNamespace(NamespaceKind::kNamespace, uri->text());
}

// new Namespace(), new Namespace(uri) and new Namespace(prefix, uri).
void NamespaceCtor(VM& vm, Object* instance, Args args) {
  auto* ns = static_cast<NamespaceObject*>(instance);
  String* empty = vm.Intern(u"");
  if (args.empty()) {
    // With no arguments, both prefix and uri are "".
    SetNamespace(vm, ns, empty, empty);
    return;
  }
  if (args.size() == 1) {
    const Value uri = args[0];
    if (NamespaceObject* other = AsNamespace(uri)) {
      // A Namespace argument has all three fields copied, so both objects refer to the same VM
      // namespace.
      ns->prefix = other->prefix;
      ns->uri = other->uri;
      ns->vm_ns = other->vm_ns;
      return;
    }
    // A QName with a uri gives that uri and a null prefix. A QName with a null uri falls through
    // to string conversion.
    if (QNameObject* q = AsQName(uri); q && q->uri) {
      SetNamespace(vm, ns, nullptr, q->uri);
      return;
    }
    String* text = vm.ToString(uri);
    // For a single string argument, an empty string gives prefix "", and anything else gives a
    // null prefix. Example: new Namespace("urn:a") gives prefix null and uri "urn:a".
    SetNamespace(vm, ns, text->size() == 0 ? empty : nullptr, text);
    return;
  }
  const Value prefix = args[0];
  const Value uri_value = args[1];
  String* uri = nullptr;
  // The uri argument may be a QName with a uri, a Namespace, or any value converted to a string.
  if (QNameObject* q = AsQName(uri_value); q && q->uri)
    uri = q->uri;
  else if (NamespaceObject* other = AsNamespace(uri_value))
    uri = other->uri;
  else
    uri = vm.ToString(uri_value);
  // With an empty uri, an undefined, null or non-empty prefix raises TypeError 1098.
  if (uri->size() == 0) {
    // Only the empty prefix goes with no namespace.
    if (prefix.IsUndefined() || prefix.IsNull() || vm.ToString(prefix)->size() != 0)
      vm.ThrowError(ErrorType::kTypeError, 1098, {vm.ToText(prefix)});
    SetNamespace(vm, ns, empty, uri);
    return;
  }
  // A null or undefined prefix gives a null prefix. A non-empty prefix that fails IsXmlName also
  // becomes null rather than throwing.
  String* prefix_text = prefix.IsNullish() ? nullptr : vm.ToString(prefix);
  if (prefix_text && prefix_text->size() != 0 && !IsXmlName(prefix_text->text())) prefix_text = nullptr;
  SetNamespace(vm, ns, prefix_text, uri);
}

Value NamespaceCall(VM& vm, ClassObject* klass, Args args) {
  // A single Namespace argument is returned as the same object. Anything else is constructed anew.
  if (args.size() == 1 && AsNamespace(args[0])) return args[0];
  return Value::Obj(vm.ConstructClass(klass, args));
}

NamespaceObject* ThisNamespace(VM& vm, const Value& self) {
  NamespaceObject* ns = AsNamespace(self);
  if (!ns) vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(self), u"Namespace"});
  return ns;
}

Value NamespacePrefix(VM& vm, Value self, Args) {
  NamespaceObject* ns = ThisNamespace(vm, self);
  return ns->prefix ? Value::Str(ns->prefix) : Value();
}

Value NamespaceUri(VM& vm, Value self, Args) {
  return Value::Str(ThisNamespace(vm, self)->uri);
}

Value NamespaceToString(VM& vm, Value self, Args) {
  // The prototype itself gives "" instead of throwing 1034. valueOf is installed with this same
  // function.
  if (self.IsObject() && self.object == vm.namespace_class->prototype) return vm.Str(u"");
  return Value::Str(ThisNamespace(vm, self)->uri);
}

// new QName(), new QName(name) and new QName(namespace, name).
void QNameCtor(VM& vm, Object* instance, Args args) {
  auto* q = static_cast<QNameObject*>(instance);
  // The name is the last argument: index 1 when there are two or more arguments, otherwise index
  // 0. Arguments beyond the second are ignored.
  Value name = Arg(args, args.size() >= 2 ? 1 : 0);
  // With only a QName argument, all three of its fields are copied. With a namespace argument as
  // well, only its local name is kept.
  if (QNameObject* other = AsQName(name)) {
    if (args.size() < 2) {
      q->uri = other->uri;
      q->prefix = other->prefix;
      q->local = other->local;
      return;
    }
    name = Value::Str(other->local);
  }
  // An undefined name gives the local name "".
  q->local = vm.Intern(name.IsUndefined() ? u"" : vm.ToText(name));
  if (args.size() < 2) {
    if (q->local->text() == u"*") return;  // any namespace
    // Any other single name takes the default XML namespace as it stands at construction.
    q->uri = DefaultNamespaceUri(vm);
    return;
  }
  const Value ns = args[0];
  // A null namespace leaves uri null, which means any namespace. QNameToString then shows it as
  // "*::".
  if (ns.IsNull()) return;
  if (NamespaceObject* n = AsNamespace(ns)) {
    q->uri = n->uri;
    q->prefix = n->prefix;
    return;
  }
  // A QName whose uri is null is not taken here and is converted with ToString below.
  if (QNameObject* other = AsQName(ns); other && other->uri) {
    q->uri = other->uri;
    return;
  }
  // Undefined gives the default namespace. Any other value gives its string form, interned.
  q->uri = ns.IsUndefined() ? DefaultNamespaceUri(vm) : vm.Intern(vm.ToString(ns));
}

Value QNameCall(VM& vm, ClassObject* klass, Args args) {
  // A single QName argument is returned as the same object, not a copy.
  if (args.size() == 1 && AsQName(args[0])) return args[0];
  return Value::Obj(vm.ConstructClass(klass, args));
}

QNameObject* ThisQName(VM& vm, const Value& self) {
  QNameObject* q = AsQName(self);
  if (!q) vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(self), u"QName"});
  return q;
}

Value QNameLocalName(VM& vm, Value self, Args) {
  return Value::Str(ThisQName(vm, self)->local);
}

Value QNameUri(VM& vm, Value self, Args) {
  QNameObject* q = ThisQName(vm, self);
  // A null uri is reported as null rather than as "".
  return q->uri ? Value::Str(q->uri) : Value::Null();
}

Value QNameToString(VM& vm, Value self, Args) {
  if (self.IsObject() && self.object == vm.qname_class->prototype) return vm.Str(u"");
  QNameObject* q = ThisQName(vm, self);
  std::u16string text;
  // A null uri gives "*::local", an empty uri gives just the local name, and otherwise the result
  // is "uri::local". Example: uri "urn:a", local "b" gives "urn:a::b".
  if (!q->uri)
    text += u"*::";
  else if (q->uri->size() != 0)
    text += q->uri->text() + u"::";
  return vm.Str(text + q->local->text());
}

}  // namespace

// Only indices 1 and 2 have names during enumeration. Every other index gives undefined.
Value QNameObject::EnumName(VM& vm, std::uint32_t index) {
  if (index == 1) return vm.Str(u"uri");
  if (index == 2) return vm.Str(u"localName");
  return Value();
}

// Values for indices 1 and 2, and undefined otherwise. A null uri is reported as null.
Value QNameObject::EnumValue(VM&, std::uint32_t index) {
  if (index == 1) return Value::Str(local);
  if (index == 2) return uri ? Value::Str(uri) : Value::Null();
  return Value();
}

// Builds a Namespace without running NamespaceCtor: the object is initialised with the class
// traits and prototype, made non-dynamic, and its uri is taken from the VM namespace.
Value MakeNamespaceObject(VM& vm, const Namespace* ns, String* prefix) {
  auto* object = vm.heap().Make<NamespaceObject>();
  object->Init(vm.namespace_class, vm.namespace_class->instance_traits, vm.namespace_class->prototype);
  object->set_dynamic(false);
  object->prefix = prefix;
  object->uri = ns->uri;
  object->vm_ns = ns;
  return Value::Obj(object);
}

// A Namespace gives its stored vm_ns. A QName with a uri gives the VM namespace for that uri. A
// QName with no uri gives the public namespace. Any other value is treated as uri text.
const Namespace* NamespaceOf(VM& vm, const Value& v) {
  if (NamespaceObject* ns = AsNamespace(v)) return ns->vm_ns;
  if (QNameObject* q = AsQName(v))
    return q->uri ? vm.GetNamespace(NamespaceKind::kNamespace, q->uri->text()) : vm.public_ns();
  return vm.GetNamespace(NamespaceKind::kNamespace, vm.ToText(v));
}

QNameParts QNameOf(VM& vm, Object* qname) {
  auto* q = static_cast<QNameObject*>(qname);
  QNameParts parts;
  parts.name = q->local;
  parts.attribute = q->attribute;
  // ns is set only when the QName has a uri.
  if (q->uri) parts.ns = vm.GetNamespace(NamespaceKind::kNamespace, q->uri->text());
  return parts;
}

// Builds a non-dynamic QName from the given fields without running QNameCtor. A null uri means any
// namespace, as elsewhere in this file.
Value MakeQName(VM& vm, String* uri, String* local, String* prefix) {
  auto* q = vm.heap().Make<QNameObject>();
  q->Init(vm.qname_class, vm.qname_class->instance_traits, vm.qname_class->prototype);
  q->set_dynamic(false);
  q->uri = uri;
  q->local = local;
  q->prefix = prefix;
  return Value::Obj(q);
}

String* DefaultNamespaceUri(VM& vm) {
  // Returns the uri of default_xml_namespace when it holds a Namespace, and "" otherwise.
  if (NamespaceObject* ns = AsNamespace(vm.default_xml_namespace)) return ns->uri;
  return vm.Intern(u"");
}

bool XmlName::Matches(const XmlObject* node) const {
  // The attribute flag must agree with the node's kind before anything else is compared.
  if (attribute != (node->node == XmlKind::kAttribute)) return false;
  if (local) {
    if (node->node != XmlKind::kElement && node->node != XmlKind::kAttribute) return false;
    // Strings are compared by pointer first and then by text, so names that were not interned
    // still match.
    if (node->local != local && node->local->text() != local->text()) return false;
  }
  // With any_uri set, a match passes. elements_only rejects text, comment and
  // processing-instruction nodes.
  if (any_uri) return !elements_only || node->node == XmlKind::kElement || node->node == XmlKind::kAttribute;
  if (node->node != XmlKind::kElement && node->node != XmlKind::kAttribute) return false;
  // Otherwise the node's uri must be in uris. Example: child "a" with uris [""] matches <a/> but
  // not a:a bound to "urn:x".
  for (String* uri : uris)
    if (uri == node->ns.uri || uri->text() == node->ns.uri->text()) return true;
  return false;
}

// A string name: "*" is any name, "@x" an attribute, anything else a local name in the
// default namespace.
static XmlName NameFromText(VM& vm, const std::u16string& text, bool attribute) {
  XmlName name;
  std::u16string local = text;
  // A leading '@' is stripped only when no attribute was asked for, so attribute("@x") looks for
  // an attribute literally named "@x".
  if (!attribute && !local.empty() && local[0] == u'@') {
    attribute = true;
    local.erase(0, 1);
  }
  name.attribute = attribute;
  // "*" gives a null local name and any_uri. Any other text is matched against uris.
  name.local = local == u"*" ? nullptr : vm.Intern(local);
  name.any_uri = !name.local;
  // Attributes are matched and created in no namespace. Elements use the default namespace for
  // both.
  if (attribute) {
    name.uris.push_back(vm.Intern(u""));
    name.create_uri = vm.Intern(u"");
  } else {
    name.create_uri = DefaultNamespaceUri(vm);
    name.uris.push_back(name.create_uri);
  }
  return name;
}

XmlName XmlNameFromValue(VM& vm, const Value& v, bool attribute) {
  if (QNameObject* q = AsQName(v)) {
    XmlName name;
    // The attribute flag is set if either the caller or the QName asks for it. A null uri means
    // any namespace, and creation then uses "". The prefix is carried through for creation.
    name.attribute = attribute || q->attribute;
    name.local = q->local->text() == u"*" ? nullptr : q->local;
    name.any_uri = !q->uri;
    if (q->uri) name.uris.push_back(q->uri);
    name.create_uri = q->uri ? q->uri : vm.Intern(u"");
    name.create_prefix = q->prefix;
    return name;
  }
  return NameFromText(vm, vm.ToText(v), attribute);
}

XmlName XmlNameOf(VM& vm, const Multiname& mn) {
  if (mn.has_key && mn.key.IsObject() && mn.key.object->kind() == ObjectKind::kQName)
    return XmlNameFromValue(vm, mn.key, mn.attribute);
  // A runtime key with no static name is read as text, so "@x" and "*" keep their string meanings.
  if (mn.has_key && !mn.name) return NameFromText(vm, vm.ToText(mn.key), mn.attribute);
  XmlName name;
  name.attribute = mn.attribute;
  if (mn.name && !(mn.name->text() == u"*")) name.local = mn.name;
  // The '@' form is honoured only for runtime-keyed names that are not already attributes. "@*"
  // gives any attribute.
  if (mn.name && !mn.attribute && mn.has_key && !mn.name->text().empty() && mn.name->text()[0] == u'@') {
    name.attribute = true;
    name.local = mn.name->text() == u"@*" ? nullptr : vm.Intern(mn.name->text().substr(1));
  }
  // Any namespace matches every uri. elements_only is set only when the local name is also
  // wildcarded, so "*::*" skips text nodes. Nodes are created in "".
  if (mn.any_ns) {
    name.any_uri = true;
    name.elements_only = !name.local;
    name.create_uri = vm.Intern(u"");
    return name;
  }
  String* empty = vm.Intern(u"");
  const Namespace* const* ns = mn.Namespaces();
  for (std::size_t i = 0; i < mn.ns_count; ++i) {
    const Namespace* n = ns[i];
    // Only the kNamespace, kPackage and kExplicit kinds contribute. All others are skipped, and so
    // is the AS3 namespace.
    switch (n->kind) {
      case NamespaceKind::kNamespace:
      case NamespaceKind::kPackage:
      case NamespaceKind::kExplicit: break;
      default: continue;
    }
    if (n == vm.as3_ns()) continue;
    String* uri = n->uri;
    // Unqualified names are in the default namespace; attributes are in no namespace.
    if (uri->size() == 0 && !name.attribute) uri = DefaultNamespaceUri(vm);
    // An empty uri is replaced by the one interned "", so that matching by pointer works.
    if (uri->size() == 0) uri = empty;
    // x.* and x.@* in an unqualified name are any child or attribute.
    if (!name.local && n->uri->size() == 0) name.any_uri = true;
    name.uris.push_back(uri);
    // The first namespace accepted becomes the uri used when creating a node.
    if (!name.create_uri) name.create_uri = uri;
  }
  // When no namespace qualifies, uris stays empty. A named lookup then matches nothing, while
  // creation still uses "".
  if (!name.create_uri) name.create_uri = empty;
  return name;
}

void InstallNamespaceClasses(VM& vm) {
  // Namespace is final. prefix and uri are read-only accessors, each registered with a null
  // setter.
  ClassObject* ns = vm.DefineClass(u"", u"Namespace", vm.object_class, AllocNamespace);
  ns->is_final = true;
  ns->native_ctor = NamespaceCtor;
  ns->native_call = NamespaceCall;
  vm.namespace_class = ns;
  vm.DefineAccessor(ns, u"prefix", NamespacePrefix, nullptr);
  vm.DefineAccessor(ns, u"uri", NamespaceUri, nullptr);
  vm.DefineProtoMethod(ns, u"toString", NamespaceToString);
  vm.DefineProtoMethod(ns, u"valueOf", NamespaceToString);
  vm.DefineConstant(ns, u"length", Value::Int(2));

  // QName is set up the same way. It has a toString but no valueOf of its own.
  ClassObject* qname = vm.DefineClass(u"", u"QName", vm.object_class, AllocQName);
  qname->is_final = true;
  qname->native_ctor = QNameCtor;
  qname->native_call = QNameCall;
  vm.qname_class = qname;
  vm.DefineAccessor(qname, u"localName", QNameLocalName, nullptr);
  vm.DefineAccessor(qname, u"uri", QNameUri, nullptr);
  vm.DefineProtoMethod(qname, u"toString", QNameToString);
  vm.DefineConstant(qname, u"length", Value::Int(2));
}

}  // namespace gleam::avm2

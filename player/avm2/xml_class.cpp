// The XML class: construction, the settings, and the methods of one node.
#include <memory>

#include "player/avm2/xml.h"

namespace gleam::avm2 {

// Creates the settings on first use, so every getter and setter below shares one XmlSettings per
// VM. The static_cast relies on xml_state only ever holding an XmlSettings.
XmlSettings& SettingsOf(VM& vm) {
  if (!vm.xml_state) vm.xml_state = std::make_shared<XmlSettings>();
  return *static_cast<XmlSettings*>(vm.xml_state.get());
}

namespace {

// Returns an empty node from the VM heap and ignores the class argument. XmlCtor then fills this
// node in place.
Object* AllocXml(VM& vm, ClassObject*) {
  XmlObject* node = vm.heap().Make<XmlObject>();
  return node;
}

// Makes `instance` the node `source` is (the constructor's object stays the one scripts see).
void Adopt(XmlObject* instance, XmlObject* source) {
  // Copies each field, then points the parent links of the attributes and children at instance, so
  // walking up from them reaches the object scripts hold. The parent is cleared, so the adopted
  // node starts detached. Source still lists the same children, whose parent is now instance.
  instance->node = source->node;
  instance->cdata = source->cdata;
  instance->local = source->local;
  instance->ns = source->ns;
  instance->value = source->value;
  instance->parent = nullptr;
  instance->namespaces = source->namespaces;
  instance->attributes = source->attributes;
  instance->children = source->children;
  for (XmlObject* a : instance->attributes) a->parent = instance;
  for (XmlObject* c : instance->children) c->parent = instance;
}

// Parses in the default namespace. An empty result gives an empty text node. For "  <a/>  " the
// element a is returned and the surrounding text is dropped. For "hello" the single text node is
// returned.
XmlObject* ParseOne(VM& vm, const std::u16string& text) {
  const std::vector<XmlObject*> nodes = ParseXml(vm, text, DefaultNamespaceUri(vm), false);
  if (nodes.empty()) return NewXml(vm, XmlKind::kText);
  // Markup with an element is that element, whatever surrounds it; without one it must be
  // a single node.
  for (XmlObject* node : nodes)
    if (node->node == XmlKind::kElement) return node;
  // Two or more nodes with no element among them, such as a comment followed by a processing
  // instruction, throw a TypeError.
  if (nodes.size() > 1) vm.ThrowError(ErrorType::kTypeError, 1088);
  return nodes[0];
}

void XmlCtor(VM& vm, Object* instance, Args args) {
  auto* node = static_cast<XmlObject*>(instance);
  node->set_dynamic(false);
  const Value v = Arg(args, 0);
  // An XML argument is deep-copied, so the new object never shares nodes with it. Any other value
  // goes through ToXml. ToXml can hand back the one node of a one-item list uncopied, and Adopt
  // then reparents that node's children to the new instance.
  if (XmlObject* other = AsXml(v)) {
    Adopt(node, DeepCopy(vm, other, nullptr));
    return;
  }
  Adopt(node, ToXml(vm, v));
}

// Calling XML as a function converts without copying. An XML argument comes back as the very same
// object, unlike with the constructor.
Value XmlCall(VM& vm, ClassObject*, Args args) {
  return Value::Obj(ToXml(vm, Arg(args, 0)));
}

// Resolves the receiver of every node method. It is either an XML node, or the sole item of a
// one-item list. A list of any other length, including an empty one, throws a TypeError naming the
// method. Any other value throws naming its class.
XmlObject* This(VM& vm, const Value& self, const char16_t* method) {
  if (XmlObject* node = AsXml(self)) return node;
  if (XmlListObject* list = AsXmlList(self)) {
    if (list->items.size() == 1) return list->items[0];
    vm.ThrowError(ErrorType::kTypeError, 1086, {method});
  }
  vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(self), u"XML"});
}

// Builds the wildcard name "*", as an attribute or element name depending on the flag, to select
// all attributes or all children through XmlGet.
XmlName AnyName(VM& vm, bool attribute) {
  return XmlNameFromValue(vm, vm.Str(u"*"), attribute);
}

// Wraps a namespace binding as a script Namespace object that keeps its prefix. ns.uri must be
// non-null.
Value NamespaceValue(VM& vm, const XmlNs& ns) {
  return MakeNamespaceObject(vm, vm.GetNamespace(NamespaceKind::kNamespace, ns.uri->text()), ns.prefix);
}

// Converts by calling the Namespace class as a function, so the rules are those of Namespace(v) in
// script. The result is taken to be a NamespaceObject, and only its prefix and URI are kept.
XmlNs NsFromValue(VM& vm, const Value& v) {
  const Value arg[] = {v};
  const Value ns = vm.Call(Value::Obj(vm.namespace_class), Value(), arg);
  auto* object = static_cast<NamespaceObject*>(ns.object);
  return {object->prefix, object->uri};
}

// A list of the children of `node` for which `keep` holds.
template <typename Keep>
Value FilterChildren(VM& vm, XmlObject* node, Keep keep) {
  // The list records node as its target and keeps the kept children in document order.
  XmlListObject* list = NewXmlList(vm);
  list->target = node;
  for (XmlObject* child : node->children)
    if (keep(child)) list->items.push_back(child);
  return Value::Obj(list);
}

// --- methods ---

Value AddNamespace(VM& vm, Value self, Args args) {
  XmlObject* node = This(vm, self, u"addNamespace");
  // Declares the namespace on the node and returns the node, so calls can be chained.
  AddInScopeNamespace(vm, node, NsFromValue(vm, Arg(args, 0)));
  return Value::Obj(node);
}

Value AppendChild(VM& vm, Value self, Args args) {
  XmlObject* node = This(vm, self, u"appendChild");
  // Only elements take children. On any other kind, appendChild changes nothing and still returns
  // the node.
  if (node->node != XmlKind::kElement) return Value::Obj(node);
  // Inserting at children.size() appends after the last child.
  InsertChildren(vm, node, node->children.size(), Arg(args, 0));
  return Value::Obj(node);
}

Value PrependChild(VM& vm, Value self, Args args) {
  XmlObject* node = This(vm, self, u"prependChild");
  if (node->node != XmlKind::kElement) return Value::Obj(node);
  InsertChildren(vm, node, 0, Arg(args, 0));
  return Value::Obj(node);
}

Value Attribute(VM& vm, Value self, Args args) {
  return XmlGet(vm, This(vm, self, u"attribute"), XmlNameFromValue(vm, Arg(args, 0), true));
}

Value Attributes(VM& vm, Value self, Args) {
  // The wildcard attribute name makes XmlGet return every attribute of the node.
  return XmlGet(vm, This(vm, self, u"attributes"), AnyName(vm, true));
}

Value Child(VM& vm, Value self, Args args) {
  XmlObject* node = This(vm, self, u"child");
  const XmlName name = XmlNameFromValue(vm, Arg(args, 0), false);
  std::uint32_t index = 0;
  // A name that reads as an array index selects by position. With three children, index 1 gives a
  // one-item list holding the second child. An index past the end gives an empty list rather than
  // an error.
  if (ArrayIndexOf(name, &index)) {
    XmlListObject* list = NewXmlList(vm);
    if (index < node->children.size()) list->items.push_back(node->children[index]);
    return Value::Obj(list);
  }
  return XmlGet(vm, node, name);
}

Value ChildIndexMethod(VM& vm, Value self, Args) {
  // ChildIndex reports a missing position as size_t(-1), which maps to -1. Any other index is
  // narrowed to int32.
  const std::size_t index = ChildIndex(This(vm, self, u"childIndex"));
  return index == static_cast<std::size_t>(-1) ? Value::Int(-1)
                                               : Value::Int(static_cast<std::int32_t>(index));
}

Value Children(VM& vm, Value self, Args) {
  return XmlGet(vm, This(vm, self, u"children"), AnyName(vm, false));
}

Value Comments(VM& vm, Value self, Args) {
  return FilterChildren(vm, This(vm, self, u"comments"),
                        [](XmlObject* c) { return c->node == XmlKind::kComment; });
}

Value Contains(VM& vm, Value self, Args args) {
  // Only XML can be contained: text is never equal to a node here.
  XmlObject* node = This(vm, self, u"contains");
  return Value::Bool(IsXmlOrList(Arg(args, 0)) && vm.LooseEquals(Value::Obj(node), Arg(args, 0)));
}

Value Copy(VM& vm, Value self, Args) {
  return Value::Obj(DeepCopy(vm, This(vm, self, u"copy"), nullptr));
}

Value Descendants(VM& vm, Value self, Args args) {
  // Builds a multiname keyed by the argument, with "*" when there is none, for XmlDescendants. A
  // QName argument also supplies its local name as mn.name.
  const Value name = args.empty() ? vm.Str(u"*") : args[0];
  Multiname mn;
  mn.has_key = true;
  mn.key = name;
  if (name.IsObject() && name.object->kind() == ObjectKind::kQName) {
    QNameParts parts = QNameOf(vm, name.object);
    mn.name = parts.name;
  }
  return XmlDescendants(vm, Value::Obj(This(vm, self, u"descendants")), mn);
}

Value Elements(VM& vm, Value self, Args args) {
  XmlObject* node = This(vm, self, u"elements");
  const XmlName name = XmlNameFromValue(vm, args.empty() ? vm.Str(u"*") : args[0], false);
  Value result = FilterChildren(vm, node, [&](XmlObject* c) {
    // A name with no local part and any URI matches every element, even where Matches alone would
    // not.
    return c->node == XmlKind::kElement && (name.Matches(c) || (!name.local && name.any_uri));
  });
  XmlListObject* list = AsXmlList(result);
  // The list carries the filter name as its target name, alongside the target node set by
  // FilterChildren.
  list->has_target_name = true;
  list->target_name = name;
  return result;
}

Value HasComplexContent(VM& vm, Value self, Args) {
  XmlObject* node = This(vm, self, u"hasComplexContent");
  // True only for an element with at least one element child. <a>hi<b/></a> gives true, and
  // <a>hi</a> gives false.
  if (node->node != XmlKind::kElement) return Value::Bool(false);
  for (XmlObject* c : node->children)
    if (c->node == XmlKind::kElement) return Value::Bool(true);
  return Value::Bool(false);
}

Value HasSimpleContentMethod(VM& vm, Value self, Args) {
  return Value::Bool(HasSimpleContent(This(vm, self, u"hasSimpleContent")));
}

Value HasOwnPropertyMethod(VM& vm, Value self, Args args) {
  // Does not go through This, so a list receiver gives false instead of throwing. Only child names
  // are checked, because the attribute flag is false.
  XmlObject* node = AsXml(self);
  if (!node) return Value::Bool(false);
  return Value::Bool(XmlHas(vm, node, XmlNameFromValue(vm, Arg(args, 0), false)));
}

Value PropertyIsEnumerable(VM& vm, Value self, Args args) {
  (void)self;
  // The receiver is ignored. Only a name whose text is exactly "0" counts, in line with length()
  // reporting 1 for a node.
  return Value::Bool(vm.ToText(Arg(args, 0)) == u"0");
}

Value InScopeNamespacesMethod(VM& vm, Value self, Args) {
  XmlObject* node = This(vm, self, u"inScopeNamespaces");
  std::vector<Value> out;
  for (const XmlNs& ns : InScopeNamespaces(node)) out.push_back(NamespaceValue(vm, ns));
  // An element with nothing in scope still reports one namespace with an empty prefix and URI.
  // Other node kinds get an empty array.
  if (out.empty() && node->node == XmlKind::kElement)
    out.push_back(NamespaceValue(vm, {vm.Intern(u""), vm.Intern(u"")}));
  return Value::Obj(vm.NewArray(std::move(out)));
}

Value InsertChild(VM& vm, Value self, Args args, bool after) {
  XmlObject* node = This(vm, self, after ? u"insertChildAfter" : u"insertChildBefore");
  // A non-element receiver returns an empty Value, unlike appendChild, which returns the node.
  if (node->node != XmlKind::kElement) return Value();
  const Value anchor = Arg(args, 0);
  const Value child = Arg(args, 1);
  // A null or undefined anchor inserts at the edge: "after" puts the child first and "before" puts
  // it last. With children [x,y], insertChildAfter(null, z) gives [z,x,y].
  if (anchor.IsNullish()) {
    InsertChildren(vm, node, after ? 0 : node->children.size(), child);
    return Value::Obj(node);
  }
  XmlObject* target = AsXml(anchor);
  // A one-item list anchor is unwrapped to its node.
  if (XmlListObject* list = AsXmlList(anchor); list && list->items.size() == 1) target = list->items[0];
  if (!target) return Value();
  // The anchor is found by identity, so an equal-looking copy is not found. When nothing is found,
  // nothing is inserted and an empty Value is returned. With [x,y], inserting after y uses index
  // 2.
  for (std::size_t i = 0; i < node->children.size(); ++i) {
    if (node->children[i] == target) {
      InsertChildren(vm, node, after ? i + 1 : i, child);
      return Value::Obj(node);
    }
  }
  return Value();
}

Value InsertChildAfter(VM& vm, Value self, Args args) {
  return InsertChild(vm, self, args, true);
}

Value InsertChildBefore(VM& vm, Value self, Args args) {
  return InsertChild(vm, self, args, false);
}

Value Length(VM&, Value, Args) {
  // A single node always reports length 1, whatever the receiver.
  return Value::Int(1);
}

Value LocalName(VM& vm, Value self, Args) {
  XmlObject* node = This(vm, self, u"localName");
  // Nodes without a local name, such as text and comments, give null.
  return node->local ? Value::Str(node->local) : Value::Null();
}

Value Name(VM& vm, Value self, Args) {
  XmlObject* node = This(vm, self, u"name");
  if (!node->local) return Value::Null();
  // A missing URI becomes the empty string. The QName is flagged as an attribute name only for
  // attribute nodes.
  const Value q = MakeQName(vm, node->ns.uri ? node->ns.uri : vm.Intern(u""), node->local, node->ns.prefix);
  static_cast<QNameObject*>(q.object)->attribute = node->node == XmlKind::kAttribute;
  return q;
}

Value NamespaceMethod(VM& vm, Value self, Args args) {
  XmlObject* node = This(vm, self, u"namespace");
  const std::vector<XmlNs> scope =
      InScopeNamespaces(node->node == XmlKind::kAttribute && node->parent ? node->parent : node);
  // With a prefix argument, the first in-scope binding whose prefix text equals it is returned, or
  // an empty Value if none does.
  if (!args.empty()) {
    const std::u16string prefix = vm.ToText(args[0]);
    for (const XmlNs& ns : scope)
      if (ns.prefix && ns.prefix->text() == prefix) return NamespaceValue(vm, ns);
    return Value();
  }
  // Without an argument, only elements and attributes have a namespace. Other kinds give null.
  if (node->node != XmlKind::kElement && node->node != XmlKind::kAttribute) return Value::Null();
  String* uri = node->ns.uri ? node->ns.uri : vm.Intern(u"");
  // Lookup order: first a binding that matches both the node's prefix and its URI, then any
  // binding with the URI, then a new namespace built from the URI alone.
  if (node->ns.prefix) {
    for (const XmlNs& ns : scope)
      if (ns.prefix && ns.prefix->text() == node->ns.prefix->text() && ns.uri->text() == uri->text())
        return NamespaceValue(vm, ns);
  }
  for (const XmlNs& ns : scope)
    if (ns.uri->text() == uri->text()) return NamespaceValue(vm, ns);
  // The fallback gets an empty prefix only when the URI is empty, and no prefix otherwise. A URI
  // of "" gives prefix "". An unbound "urn:x" gives a null prefix.
  return NamespaceValue(vm, {uri->size() == 0 ? vm.Intern(u"") : nullptr, uri});
}

Value NamespaceDeclarations(VM& vm, Value self, Args) {
  XmlObject* node = This(vm, self, u"namespaceDeclarations");
  std::vector<Value> out;
  if (node->node == XmlKind::kElement) {
    // Each declaration is checked against the parent's scope. One that repeats an inherited
    // binding with the same prefix and URI is left out, so only new or redefining declarations are
    // reported. A declaration with no prefix is never counted as inherited, because the check
    // needs both prefixes.
    const std::vector<XmlNs> above = node->parent ? InScopeNamespaces(node->parent) : std::vector<XmlNs>{};
    for (const XmlNs& ns : node->namespaces) {
      bool inherited = false;
      for (const XmlNs& a : above)
        if (a.prefix && ns.prefix && a.prefix->text() == ns.prefix->text() && a.uri->text() == ns.uri->text())
          inherited = true;
      if (!inherited) out.push_back(NamespaceValue(vm, ns));
    }
  }
  return Value::Obj(vm.NewArray(std::move(out)));
}

Value NodeKind(VM& vm, Value self, Args) {
  switch (This(vm, self, u"nodeKind")->node) {
    case XmlKind::kElement: return vm.Str(u"element");
    case XmlKind::kText: return vm.Str(u"text");
    case XmlKind::kComment: return vm.Str(u"comment");
    case XmlKind::kProcessingInstruction: return vm.Str(u"processing-instruction");
    case XmlKind::kAttribute: return vm.Str(u"attribute");
  }
  // Reached only for a kind value outside the enumerators listed above.
  return Value();
}

Value NormalizeMethod(VM& vm, Value self, Args) {
  XmlObject* node = This(vm, self, u"normalize");
  // Normalizes in place and returns the same node.
  Normalize(vm, node);
  return Value::Obj(node);
}

Value Parent(VM& vm, Value self, Args) {
  XmlObject* node = This(vm, self, u"parent");
  return node->parent ? Value::Obj(node->parent) : Value();
}

Value ProcessingInstructions(VM& vm, Value self, Args args) {
  XmlObject* node = This(vm, self, u"processingInstructions");
  const XmlName name = XmlNameFromValue(vm, args.empty() ? vm.Str(u"*") : args[0], false);
  return FilterChildren(vm, node, [&](XmlObject* c) {
    // Only the local name is compared and the namespace is ignored. A name without a local part
    // keeps every processing instruction.
    return c->node == XmlKind::kProcessingInstruction &&
           (!name.local || name.local->text() == c->local->text());
  });
}

Value RemoveNamespace(VM& vm, Value self, Args args) {
  XmlObject* node = This(vm, self, u"removeNamespace");
  const XmlNs ns = NsFromValue(vm, Arg(args, 0));
  struct Remover {
    // A local struct provides a named recursive function that walks the subtree.
    static void Run(VM& vm, XmlObject* e, const XmlNs& ns) {
      // The guard is held for each level of the recursion.
      const XmlDepthGuard guard(vm);
      if (e->node != XmlKind::kElement) return;
      // An element that still uses the URI, in its own name or in any attribute, keeps its
      // declarations. Its whole subtree is skipped as well, because this return comes before the
      // recursion into children.
      if (e->ns.uri && e->ns.uri->text() == ns.uri->text()) return;
      for (XmlObject* a : e->attributes)
        if (a->ns.uri && a->ns.uri->text() == ns.uri->text()) return;
      // The index advances only when nothing was erased, so adjacent matching declarations are all
      // removed.
      for (std::size_t i = 0; i < e->namespaces.size();) {
        const XmlNs& d = e->namespaces[i];
        // A namespace without a prefix removes every declaration of its URI. One with a prefix
        // removes only the declaration that matches both prefix and URI.
        const bool prefix_matches = !ns.prefix || (d.prefix && d.prefix->text() == ns.prefix->text());
        if (d.uri->text() == ns.uri->text() && prefix_matches)
          e->namespaces.erase(e->namespaces.begin() + static_cast<std::ptrdiff_t>(i));
        else
          ++i;
      }
      for (XmlObject* c : e->children) Run(vm, c, ns);
    }
  };
  Remover::Run(vm, node, ns);
  return Value::Obj(node);
}

Value Replace(VM& vm, Value self, Args args) {
  XmlObject* node = This(vm, self, u"replace");
  if (node->node != XmlKind::kElement) return Value::Obj(node);
  Value value = Arg(args, 1);
  // An XML value that already sits in a tree is copied, so it is not pulled out of its old parent.
  // A detached one is used as it is. Values that are neither XML nor a list become strings.
  if (XmlObject* v = AsXml(value)) {
    value = Value::Obj(v->parent ? DeepCopy(vm, v, nullptr) : v);
  } else if (!AsXmlList(value)) {
    value = vm.Str(XmlToString(vm, value));
  }
  const XmlName name = XmlNameFromValue(vm, Arg(args, 0), false);
  std::uint32_t index = 0;
  // An index name replaces the child at that position through ReplaceChild.
  if (ArrayIndexOf(name, &index)) {
    ReplaceChild(vm, node, index, value);
    return Value::Obj(node);
  }
  std::size_t found = static_cast<std::size_t>(-1);
  // Scans from the end, and each earlier match removes the later match found before it. Removing
  // at a higher index never shifts index k. For [a,b,a,c] with replace("a", v), the scan first
  // finds index 2. Index 0 then removes it, leaving [a,b,c] with found=0, and index 0 becomes v,
  // giving [v,b,c].
  for (std::size_t k = node->children.size(); k-- > 0;) {
    XmlObject* c = node->children[k];
    if (name.Matches(c) || (!name.local && name.any_uri)) {
      if (found != static_cast<std::size_t>(-1)) RemoveChildAt(node, found);
      found = k;
    }
  }
  if (found != static_cast<std::size_t>(-1)) ReplaceChild(vm, node, found, value);
  return Value::Obj(node);
}

Value SetChildren(VM& vm, Value self, Args args) {
  XmlObject* node = This(vm, self, u"setChildren");
  // Putting through the wildcard child name replaces all of the node's children with the value.
  XmlPut(vm, node, AnyName(vm, false), Arg(args, 0));
  return Value::Obj(node);
}

Value SetLocalName(VM& vm, Value self, Args args) {
  XmlObject* node = This(vm, self, u"setLocalName");
  // Text and comment nodes ignore the call.
  if (node->node == XmlKind::kText || node->node == XmlKind::kComment) return Value();
  const Value name = Arg(args, 0);
  // A QName argument gives only its local part. Any other value is converted to text and interned.
  if (name.IsObject() && name.object->kind() == ObjectKind::kQName)
    node->local = static_cast<QNameObject*>(name.object)->local;
  else
    node->local = vm.Intern(vm.ToText(name));
  // The new name must pass IsXmlName, or a TypeError is thrown.
  if (!IsXmlName(node->local->text())) vm.ThrowError(ErrorType::kTypeError, 1117, {node->local->text()});
  return Value();
}

Value SetName(VM& vm, Value self, Args args) {
  XmlObject* node = This(vm, self, u"setName");
  if (node->node == XmlKind::kText || node->node == XmlKind::kComment) return Value();
  const Value name = Arg(args, 0);
  const Value arg[] = {name};
  // The argument goes through the QName class called as a function, so strings and QNames are both
  // accepted by its rules.
  const Value q = vm.Call(Value::Obj(vm.qname_class), Value(), arg);
  auto* qname = static_cast<QNameObject*>(q.object);
  if (!IsXmlName(qname->local->text())) vm.ThrowError(ErrorType::kTypeError, 1117, {qname->local->text()});
  node->local = qname->local;
  // Processing instructions keep no namespace: the prefix is cleared and the URI is empty.
  if (node->node == XmlKind::kProcessingInstruction) {
    node->ns = {nullptr, vm.Intern(u"")};
    return Value();
  }
  String* uri = qname->uri ? qname->uri : vm.Intern(u"");
  node->ns = {qname->prefix, uri};
  // A prefixed name is declared on the element, or on an attribute's parent. An unprefixed name
  // takes the prefix of an in-scope binding for its URI through FindInScope. A detached attribute
  // gets neither.
  if (node->ns.prefix) {
    XmlObject* holder = node->node == XmlKind::kAttribute ? node->parent : node;
    if (holder) AddInScopeNamespace(vm, holder, node->ns);
  } else {
    XmlObject* scope = node->node == XmlKind::kAttribute ? node->parent : node;
    if (scope) node->ns.prefix = FindInScope(scope, uri).prefix;
  }
  return Value();
}

Value SetNamespace(VM& vm, Value self, Args args) {
  XmlObject* node = This(vm, self, u"setNamespace");
  if (node->node == XmlKind::kText || node->node == XmlKind::kComment ||
      node->node == XmlKind::kProcessingInstruction)
    return Value();
  // Any namespace value is converted the same way as in addNamespace. The namespace is then
  // declared on the element, or on the attribute's parent when there is one.
  const XmlNs ns = NsFromValue(vm, Arg(args, 0));
  node->ns = ns;
  XmlObject* holder = node->node == XmlKind::kAttribute ? node->parent : node;
  if (holder) AddInScopeNamespace(vm, holder, ns);
  return Value();
}

Value Text(VM& vm, Value self, Args) {
  return FilterChildren(vm, This(vm, self, u"text"), [](XmlObject* c) { return c->node == XmlKind::kText; });
}

Value ToStringMethod(VM& vm, Value self, Args) {
  // Receivers that are neither XML nor XMLList give the empty string.
  if (!IsXmlOrList(self)) return vm.Str(u"");
  return vm.Str(XmlToString(vm, self));
}

Value ToXmlStringMethod(VM& vm, Value self, Args) {
  if (!IsXmlOrList(self)) return vm.Str(u"");
  return vm.Str(XmlToXmlString(vm, self));
}

Value ValueOf(VM&, Value self, Args) {
  // Returns the receiver itself.
  return self;
}

Value ToJson(VM& vm, Value, Args) {
  // Always returns the constant string "XML", whatever the receiver.
  return vm.Str(u"XML");
}

Value Notification(VM& vm, Value self, Args) {
  XmlObject* node = This(vm, self, u"notification");
  // Reads what SetNotification stored as a dynamic property. dynamic_if_any avoids creating the
  // property table just to read it. A node that was never set gives null.
  if (DynamicProperties* dyn = node->dynamic_if_any())
    if (Value* f = dyn->Find(vm.Intern(u" notification"))) return *f;
  return Value::Null();
}

Value SetNotification(VM& vm, Value self, Args args) {
  XmlObject* node = This(vm, self, u"setNotification");
  // Stored under the same interned key that Notification reads.
  node->dynamic().Set(vm.Intern(u" notification"), Arg(args, 0), false);
  return Value();
}

// --- the settings ---

template <bool XmlSettings::*field>
Value GetFlag(VM& vm, Value, Args) {
  // One getter and one setter are stamped out per bool field through a pointer-to-member, so each
  // accessor touches exactly one setting.
  return Value::Bool(SettingsOf(vm).*field);
}

template <bool XmlSettings::*field>
Value SetFlag(VM& vm, Value, Args args) {
  // ToBoolean lets any value be assigned.
  SettingsOf(vm).*field = vm.ToBoolean(Arg(args, 0));
  return Value();
}

Value GetPrettyIndent(VM& vm, Value, Args) {
  return Value::Int(SettingsOf(vm).pretty_indent);
}

Value SetPrettyIndent(VM& vm, Value, Args args) {
  // Clamped to the range 0 through 4096: -3 becomes 0 and 10000 becomes 4096.
  SettingsOf(vm).pretty_indent = std::max(0, std::min(vm.ToInt32(Arg(args, 0)), 4096));
  return Value();
}

Value SettingsObject(VM& vm, const XmlSettings& s) {
  // Builds a plain snapshot object. Editing it changes nothing until it is passed to setSettings.
  Object* o = vm.NewObject();
  o->dynamic().Set(vm.Intern(u"ignoreComments"), Value::Bool(s.ignore_comments));
  o->dynamic().Set(vm.Intern(u"ignoreProcessingInstructions"), Value::Bool(s.ignore_processing_instructions));
  o->dynamic().Set(vm.Intern(u"ignoreWhitespace"), Value::Bool(s.ignore_whitespace));
  o->dynamic().Set(vm.Intern(u"prettyPrinting"), Value::Bool(s.pretty_printing));
  o->dynamic().Set(vm.Intern(u"prettyIndent"), Value::Int(s.pretty_indent));
  return Value::Obj(o);
}

Value Settings(VM& vm, Value, Args) {
  return SettingsObject(vm, SettingsOf(vm));
}

Value DefaultSettings(VM& vm, Value, Args) {
  // Reports the values of a freshly value-initialised XmlSettings, without touching the VM's
  // current settings.
  return SettingsObject(vm, XmlSettings{});
}

Value SetSettings(VM& vm, Value, Args args) {
  XmlSettings& s = SettingsOf(vm);
  const Value o = Arg(args, 0);
  // Null or undefined resets every setting to XmlSettings{} defaults. Any other non-object is
  // ignored.
  if (o.IsNullish()) {
    s = XmlSettings{};
    return Value();
  }
  if (!o.IsObject()) return Value();
  auto flag = [&](const char16_t* name, bool* out) {
    const Value v = vm.GetPublic(o, name);
    // A flag changes only when the property is a Boolean, so missing or wrongly typed entries keep
    // their current value. {prettyIndent: 2} therefore changes only the indent.
    if (v.tag == Tag::kBoolean) *out = v.boolean;
  };
  flag(u"ignoreComments", &s.ignore_comments);
  flag(u"ignoreProcessingInstructions", &s.ignore_processing_instructions);
  flag(u"ignoreWhitespace", &s.ignore_whitespace);
  flag(u"prettyPrinting", &s.pretty_printing);
  const Value indent = vm.GetPublic(o, u"prettyIndent");
  // Any numeric indent is accepted and clamped to 0 through 4096, like the prettyIndent setter.
  if (indent.IsNumeric()) s.pretty_indent = std::max(0, std::min(vm.ToInt32(indent), 4096));
  return Value();
}

}  // namespace

XmlObject* ToXml(VM& vm, const Value& v) {
  // XML is returned as it is, without a copy. A one-item list is unwrapped, and any other list
  // length throws. Null or undefined gives an empty text node. Everything else is converted to
  // text and parsed by ParseOne.
  if (XmlObject* node = AsXml(v)) return node;
  if (XmlListObject* list = AsXmlList(v)) {
    if (list->items.size() == 1) return list->items[0];
    vm.ThrowError(ErrorType::kTypeError, 1088);
  }
  if (v.IsNullish()) return NewXml(vm, XmlKind::kText);
  return ParseOne(vm, vm.ToText(v));
}

const std::vector<std::pair<const char16_t*, NativeFn>>& XmlNodeMethods() {
  // Built once on first call and reachable outside this file, unlike the table inside
  // InstallXmlClasses.
  static const std::vector<std::pair<const char16_t*, NativeFn>> methods = {
      {u"addNamespace", AddNamespace},
      {u"appendChild", AppendChild},
      {u"childIndex", ChildIndexMethod},
      {u"inScopeNamespaces", InScopeNamespacesMethod},
      {u"insertChildAfter", InsertChildAfter},
      {u"insertChildBefore", InsertChildBefore},
      {u"localName", LocalName},
      {u"name", Name},
      {u"namespace", NamespaceMethod},
      {u"namespaceDeclarations", NamespaceDeclarations},
      {u"nodeKind", NodeKind},
      {u"prependChild", PrependChild},
      {u"removeNamespace", RemoveNamespace},
      {u"replace", Replace},
      {u"setChildren", SetChildren},
      {u"setLocalName", SetLocalName},
      {u"setName", SetName},
      {u"setNamespace", SetNamespace},
      {u"notification", Notification},
      {u"setNotification", SetNotification},
  };
  return methods;
}

void InstallXmlListClass(VM& vm);

void InstallXmlClasses(VM& vm) {
  void InstallNamespaceClasses(VM & vm);
  InstallNamespaceClasses(vm);
  ClassObject* xml = vm.DefineClass(u"", u"XML", vm.object_class, AllocXml);
  // Marked final, so the class cannot be subclassed.
  xml->is_final = true;
  xml->native_ctor = XmlCtor;
  xml->native_call = XmlCall;
  // Recorded on the VM before its methods and accessors are defined.
  vm.xml_class = xml;
  for (const auto& [name, fn] : XmlNodeMethods()) vm.DefineProtoMethod(xml, name, fn);
  const std::pair<const char16_t*, NativeFn> methods[] = {
      {u"attribute", Attribute},
      {u"attributes", Attributes},
      {u"child", Child},
      {u"children", Children},
      {u"comments", Comments},
      {u"contains", Contains},
      {u"copy", Copy},
      {u"descendants", Descendants},
      {u"elements", Elements},
      {u"hasComplexContent", HasComplexContent},
      {u"hasSimpleContent", HasSimpleContentMethod},
      {u"hasOwnProperty", HasOwnPropertyMethod},
      {u"propertyIsEnumerable", PropertyIsEnumerable},
      {u"length", Length},
      {u"normalize", NormalizeMethod},
      {u"parent", Parent},
      {u"processingInstructions", ProcessingInstructions},
      {u"text", Text},
      {u"toString", ToStringMethod},
      {u"toXMLString", ToXmlStringMethod},
      {u"valueOf", ValueOf},
      {u"toJSON", ToJson},
  };
  for (const auto& [name, fn] : methods) vm.DefineProtoMethod(xml, name, fn);
  // Each settings accessor reads or writes the shared per-VM XmlSettings through SettingsOf, so
  // every node sees the same values.
  vm.DefineAccessor(xml, u"ignoreComments", GetFlag<&XmlSettings::ignore_comments>,
                    SetFlag<&XmlSettings::ignore_comments>, true);
  vm.DefineAccessor(xml, u"ignoreProcessingInstructions",
                    GetFlag<&XmlSettings::ignore_processing_instructions>,
                    SetFlag<&XmlSettings::ignore_processing_instructions>, true);
  vm.DefineAccessor(xml, u"ignoreWhitespace", GetFlag<&XmlSettings::ignore_whitespace>,
                    SetFlag<&XmlSettings::ignore_whitespace>, true);
  vm.DefineAccessor(xml, u"prettyPrinting", GetFlag<&XmlSettings::pretty_printing>,
                    SetFlag<&XmlSettings::pretty_printing>, true);
  vm.DefineAccessor(xml, u"prettyIndent", GetPrettyIndent, SetPrettyIndent, true);
  // Compilers bind calls of these static methods to their AS3 names.
  for (const auto& [name, fn] : {std::pair<const char16_t*, NativeFn>{u"settings", Settings},
                                 {u"setSettings", SetSettings},
                                 {u"defaultSettings", DefaultSettings}}) {
    vm.DefineMethod(xml, name, fn);
    Traits* statics = xml->traits();
    // After each static is defined under its public name, the same binding is copied to the
    // AS3-namespace key, so both names resolve to one method.
    statics->bindings[PropKey{vm.as3_ns(), vm.Intern(name)}] = statics->bindings[vm.PublicKey(name)];
  }
  // A class-level length constant of 1 is defined alongside the prototype's length method.
  vm.DefineConstant(xml, u"length", Value::Int(1));
  // The XMLList class is installed last, once the XML class exists.
  InstallXmlListClass(vm);
}

}  // namespace gleam::avm2

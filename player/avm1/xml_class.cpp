// XMLNode and XML: the node tree's script view, parsing, serialisation and loading.
#include "player/avm1/array_object.h"
#include "player/avm1/core_library.h"
#include "player/avm1/file_loading.h"
#include "player/avm1/native_class.h"
#include "player/avm1/native_construct.h"
#include "player/avm1/xml_node.h"
#include "player/avm1/xml_parser.h"

namespace gleam::avm1 {
namespace {

// Both overloads yield null for anything that is not an XmlNode (plain objects, primitives, null),
// so the accessors and methods below return undefined or do nothing when called on a foreign
// object.
XmlNode* AsNode(Object* self) {
  return dynamic_cast<XmlNode*>(self);
}
XmlNode* AsNode(const Value& v) {
  return dynamic_cast<XmlNode*>(v.AsObjectOrNull());
}

// Maps a missing node or string to script null, as opposed to the undefined returned when `self`
// is not a node at all.
Value OrNull(XmlNode* node) {
  return node ? Value(static_cast<Object*>(node)) : Value::Null();
}
Value OrNull(String* s) {
  return s ? Value(s) : Value::Null();
}

// --- XMLNode properties -------------------------------------------------------------

Value GetNodeType(Engine&, Object* self, const Args&) {
  XmlNode* n = AsNode(self);
  return n ? Value(static_cast<int>(n->type)) : Value();
}

Value GetNodeName(Engine&, Object* self, const Args&) {
  XmlNode* n = AsNode(self);
  return n ? OrNull(n->name) : Value();
}

Value SetNodeName(Engine& engine, Object* self, const Args& args) {
  XmlNode* n = AsNode(self);
  // Only elements take a new name, and on a text node the assignment is ignored. Assigning null or
  // undefined clears the name, which makes the element serialise like a document, with only its
  // children written.
  if (n != nullptr && n->type == XmlNodeType::kElement)
    n->name = args[0].IsNullish() ? nullptr : engine.ToString(args[0]);
  return Value();
}

Value GetNodeValue(Engine&, Object* self, const Args&) {
  XmlNode* n = AsNode(self);
  return n ? OrNull(n->value) : Value();
}

Value SetNodeValue(Engine& engine, Object* self, const Args& args) {
  XmlNode* n = AsNode(self);
  // Mirrors SetNodeName: only text nodes take a value, and null or undefined clears it, so the
  // node then serialises as nothing.
  if (n != nullptr && n->type == XmlNodeType::kText)
    n->value = args[0].IsNullish() ? nullptr : engine.ToString(args[0]);
  return Value();
}

Value GetAttributes(Engine&, Object* self, const Args&) {
  XmlNode* n = AsNode(self);
  // Nodes from NewXmlNode start with an attributes object, so undefined here usually means `self`
  // is not a node.
  return n && n->attributes ? Value(n->attributes) : Value();
}

Value SetAttributes(Engine&, Object* self, const Args& args) {
  XmlNode* n = AsNode(self);
  // Non-object values are ignored, so the attributes link is never set to a primitive. The given
  // object itself becomes the node's attributes.
  if (n != nullptr && args[0].IsObject()) n->attributes = args[0].object();
  return Value();
}

Value GetChildNodes(Engine& engine, Object* self, const Args&) {
  XmlNode* n = AsNode(self);
  if (n == nullptr) return Value();
  // ChildArray returns the same array object on every read and keeps it updated afterwards, so a
  // script holding childNodes sees later insertions and removals.
  return Value(static_cast<Object*>(n->ChildArray(engine)));
}

Value GetFirstChild(Engine&, Object* self, const Args&) {
  XmlNode* n = AsNode(self);
  if (n == nullptr) return Value();
  return OrNull(n->children.empty() ? nullptr : n->children.front());
}

Value GetLastChild(Engine&, Object* self, const Args&) {
  XmlNode* n = AsNode(self);
  if (n == nullptr) return Value();
  return OrNull(n->children.empty() ? nullptr : n->children.back());
}

Value GetNextSibling(Engine&, Object* self, const Args&) {
  XmlNode* n = AsNode(self);
  // Sibling scans the parent's list, so each read costs time linear in the number of siblings. A
  // node without a parent has neither sibling.
  return n ? OrNull(n->Sibling(1)) : Value();
}

Value GetPreviousSibling(Engine&, Object* self, const Args&) {
  XmlNode* n = AsNode(self);
  return n ? OrNull(n->Sibling(-1)) : Value();
}

Value GetParentNode(Engine&, Object* self, const Args&) {
  XmlNode* n = AsNode(self);
  return n ? OrNull(n->parent) : Value();
}

// "prefix:local" names.
Value GetPrefix(Engine& engine, Object* self, const Args&) {
  XmlNode* n = AsNode(self);
  // A node without a name (a text node or a document) has no prefix. Only the first colon splits,
  // so "a:b:c" has prefix "a", and a name without a colon gives the empty string.
  if (n == nullptr || n->name == nullptr) return Value::Null();
  const std::u16string& name = n->name->text();
  const std::size_t colon = name.find(u':');
  return Value(engine.NewString(colon == std::u16string::npos ? u"" : name.substr(0, colon)));
}

Value GetLocalName(Engine& engine, Object* self, const Args&) {
  XmlNode* n = AsNode(self);
  if (n == nullptr || n->name == nullptr) return Value::Null();
  const std::u16string& name = n->name->text();
  const std::size_t colon = name.find(u':');
  // Without a colon the whole name is the local name; with one it is everything after the first
  // colon, e.g. "svg:rect" gives "rect".
  return Value(engine.NewString(colon == std::u16string::npos ? name : name.substr(colon + 1)));
}

// The URI an ancestor's xmlns or xmlns:prefix attribute binds the prefix to.
Value NamespaceFor(Engine& engine, XmlNode* n, const std::u16string& prefix) {
  // The default namespace uses the bare xmlns attribute, while prefix "svg" looks for "xmlns:svg".
  const std::u16string attribute = prefix.empty() ? u"xmlns" : u"xmlns:" + prefix;
  String* key = engine.Key(engine.heap().Intern(attribute));
  // Walks from the node itself up through its ancestors, so the nearest declaration wins. Only own
  // properties of each attributes object are checked.
  for (XmlNode* a = n; a != nullptr; a = a->parent) {
    if (a->attributes == nullptr) continue;
    if (const Property* p = a->attributes->FindOwn(key)) return Value(engine.ToString(p->value));
  }
  return Value::Null();
}

Value GetNamespaceUri(Engine& engine, Object* self, const Args&) {
  XmlNode* n = AsNode(self);
  if (n == nullptr || n->name == nullptr) return Value::Null();
  const std::u16string& name = n->name->text();
  const std::size_t colon = name.find(u':');
  // An unprefixed name resolves against the default namespace. With no declaration found, null
  // becomes the empty string here, whereas getNamespaceForPrefix returns null.
  const Value uri = NamespaceFor(engine, n, colon == std::u16string::npos ? u"" : name.substr(0, colon));
  return uri.IsNull() ? Value(engine.atoms.empty) : uri;
}

Value GetNamespaceForPrefix(Engine& engine, Object* self, const Args& args) {
  XmlNode* n = AsNode(self);
  if (n == nullptr || args.empty()) return Value::Null();
  return NamespaceFor(engine, n, engine.ToText(args[0]));
}

Value GetPrefixForNamespace(Engine& engine, Object* self, const Args& args) {
  XmlNode* n = AsNode(self);
  if (n == nullptr || args.empty()) return Value::Null();
  const std::u16string uri = engine.ToText(args[0]);
  for (XmlNode* a = n; a != nullptr; a = a->parent) {
    if (a->attributes == nullptr) continue;
    for (const Property& p : a->attributes->properties()) {
      const std::u16string& name = p.name->text();
      // rfind(..., 0) is a starts-with test. Only attributes whose value, as text, equals the URI
      // go on to the name checks.
      if (name.rfind(u"xmlns", 0) != 0 || engine.ToText(p.value) != uri) continue;
      if (name == u"xmlns") return Value(engine.atoms.empty);
      // "xmlns:p" yields "p". A name with no colon at index 5 (e.g. "xmlnsfoo") or a bare "xmlns:"
      // matches neither test, and the scan goes on.
      if (name.size() > 6 && name[5] == u':') return Value(engine.NewString(name.substr(6)));
    }
  }
  return Value::Null();
}

// --- XMLNode methods ----------------------------------------------------------------

Value AppendChild(Engine& engine, Object* self, const Args& args) {
  XmlNode* n = AsNode(self);
  // Insert ignores a null child and refuses a child that is this node or one of its ancestors. A
  // child that already has a parent is moved, not copied.
  if (n != nullptr) n->Insert(engine, AsNode(args[0]), nullptr);
  return Value();
}

Value InsertBefore(Engine& engine, Object* self, const Args& args) {
  XmlNode* n = AsNode(self);
  XmlNode* before = AsNode(args[1]);
  // The reference node must be a current child of this node. Otherwise nothing is inserted, unlike
  // Insert itself, which would append.
  if (n != nullptr && before != nullptr && before->parent == n) n->Insert(engine, AsNode(args[0]), before);
  return Value();
}

Value RemoveNode(Engine& engine, Object* self, const Args&) {
  // A node without a parent is left as it is.
  if (XmlNode* n = AsNode(self)) n->Detach(engine);
  return Value();
}

Value HasChildNodes(Engine&, Object* self, const Args&) {
  XmlNode* n = AsNode(self);
  return n ? Value(!n->children.empty()) : Value();
}

XmlNode* Clone(Engine& engine, XmlNode* n, bool deep, int depth) {
  // An element copies its name and a text node its value. The copy starts detached, with its own
  // fresh attributes object from NewXmlNode, and takes the source's current prototype.
  XmlNode* copy = NewXmlNode(engine, n->type, n->type == XmlNodeType::kElement ? n->name : n->value);
  copy->set_proto(n->proto());
  // Only data attributes are copied, with their flags, and accessor properties are skipped.
  // Object-valued attributes end up shared by source and copy.
  if (n->attributes != nullptr)
    for (const Property& p : n->attributes->properties())
      if (!p.is_accessor) copy->attributes->Put(p.key, p.name, p.value, p.flags);
  // Deep copies stop descending at depth 4096: nodes at that depth are copied without children,
  // which bounds the recursion on very deep trees.
  if (deep && depth < 4096)
    for (XmlNode* c : n->children) copy->Insert(engine, Clone(engine, c, true, depth + 1), nullptr);
  return copy;
}

Value CloneNode(Engine& engine, Object* self, const Args& args) {
  XmlNode* n = AsNode(self);
  if (n == nullptr) return Value();
  // cloneNode(true) copies the subtree; a falsy or missing argument copies just the node.
  return Value(static_cast<Object*>(Clone(engine, n, engine.ToBoolean(args[0]), 0)));
}

Value NodeToString(Engine& engine, Object* self, const Args&) {
  XmlNode* n = AsNode(self);
  if (n == nullptr) return Value();
  std::u16string text;
  // A nameless element is treated as a document, as XmlConstruct creates one. Its xmlDecl and
  // docTypeDecl are prepended as stored, and null or undefined values (the prototype defaults) are
  // skipped.
  if (n->name == nullptr && n->type == XmlNodeType::kElement) {
    // A document: its declarations first.
    for (const char* property : {"xmlDecl", "docTypeDecl"}) {
      // GetMember also finds the defaults on XML.prototype, and a plain XMLNode without these
      // properties gets undefined and adds nothing.
      const Value v = engine.GetMember(self, engine.Intern(property));
      if (!v.IsNullish()) text += engine.ToText(v);
    }
  }
  text += SerializeXml(engine, n);
  return Value(engine.NewString(std::move(text)));
}

Value XmlNodeConstruct(Engine& engine, Object* self, const Args& args) {
  const double type = engine.ToNumber(args[0]);
  // Type 3 makes a text node. Every other number, including NaN from a missing argument, makes an
  // element.
  const XmlNodeType kind = type == 3 ? XmlNodeType::kText : XmlNodeType::kElement;
  String* text = args[1].IsNullish() ? nullptr : engine.ToString(args[1]);
  return Value(static_cast<Object*>(ReplaceConstructed(engine, self, NewXmlNode(engine, kind, text))));
}

// --- XML ----------------------------------------------------------------------------

void ParseInto(Engine& engine, XmlNode* document, const Value& source) {
  // Iterates over a copy because Detach erases from document->children while the loop runs. Any
  // tree from a previous parse is removed first.
  for (XmlNode* c : std::vector<XmlNode*>(document->children)) c->Detach(engine);
  // Read through GetMember, so an instance value overrides the false default on XML.prototype.
  const bool ignore_white = engine.ToBoolean(engine.GetMember(document, engine.Intern("ignoreWhite")));
  const XmlParseResult r = ParseXml(engine, engine.ToText(source), document, ignore_white);
  // status is set on every parse. xmlDecl and docTypeDecl are set only when the text has them, so
  // otherwise values from an earlier parse remain.
  engine.Define(document, "status", Value(r.status));
  if (r.has_xml_decl) engine.Define(document, "xmlDecl", Value(engine.NewString(r.xml_decl)));
  if (r.has_doctype) engine.Define(document, "docTypeDecl", Value(engine.NewString(r.doctype)));
  // Elements with an id attribute, by id.
  Object* id_map = engine.GetMember(document, engine.Intern("idMap")).AsObjectOrNull();
  // idMap is created by XmlConstruct. A node without one, or one whose idMap script replaced with
  // a non-object, gets no id index.
  if (id_map == nullptr) return;
  String* id_key = engine.Key(engine.Intern("id"));
  // An explicit stack replaces recursion. Children are pushed in reverse so they pop in document
  // order, a pre-order walk. When two elements share an id, the later one in document order
  // overwrites the earlier entry. After a failed parse, only the part that was read is indexed.
  std::vector<XmlNode*> pending(document->children.rbegin(), document->children.rend());
  while (!pending.empty()) {
    XmlNode* n = pending.back();
    pending.pop_back();
    if (n->attributes != nullptr)
      if (const Property* id = n->attributes->FindOwn(id_key))
        engine.SetMember(id_map, engine.ToString(id->value), Value(static_cast<Object*>(n)));
    pending.insert(pending.end(), n->children.rbegin(), n->children.rend());
  }
}

Value XmlConstruct(Engine& engine, Object* self, const Args& args) {
  // The document is a nameless element, which NodeToString and Serialize treat as a document.
  XmlNode* document = ReplaceConstructed(engine, self, NewXmlNode(engine, XmlNodeType::kElement, nullptr));
  // Defined non-enumerable on each instance, so each document has its own map.
  engine.Define(document, "idMap", Value(engine.NewObject()), kDontEnum);
  // new XML() and new XML(null) give an empty document without parsing, so status keeps its
  // prototype default.
  if (!args.empty() && !args[0].IsNullish()) ParseInto(engine, document, args[0]);
  return Value(static_cast<Object*>(document));
}

Value ParseXmlMethod(Engine& engine, Object* self, const Args& args) {
  if (XmlNode* n = AsNode(self)) ParseInto(engine, n, args[0]);
  return Value();
}

Value CreateElement(Engine& engine, Object*, const Args& args) {
  // The new node is not attached to any tree. `self` is unused, so these work on any receiver.
  return Value(static_cast<Object*>(NewXmlNode(engine, XmlNodeType::kElement, engine.ToString(args[0]))));
}

Value CreateTextNode(Engine& engine, Object*, const Args& args) {
  return Value(static_cast<Object*>(NewXmlNode(engine, XmlNodeType::kText, engine.ToString(args[0]))));
}

Value Load(Engine& engine, Object* self, const Args& args) {
  XmlNode* n = AsNode(self);
  // Returns false when called on a non-node; otherwise StartLoad's result is passed back.
  if (n == nullptr) return Value(false);
  return Value(StartLoad(engine, n, args[0]));
}

Value SendAndLoad(Engine& engine, Object*, const Args& args) {
  // The response goes into the second argument, not `self`, which this function does not use.
  XmlNode* target = AsNode(args[1]);
  if (target == nullptr) return Value(false);
  return Value(StartLoad(engine, target, args[0]));
}

Value GetBytesLoaded(Engine& engine, Object* self, const Args&) {
  return BytesLoaded(engine, self);
}

Value GetBytesTotal(Engine& engine, Object* self, const Args&) {
  return BytesTotal(engine, self);
}

// The default onData: parse what came, or report the failure.
Value OnData(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  String* on_load = engine.Intern("onLoad");
  // Undefined data means the load failed: onLoad(false) is called and loaded is left unchanged.
  if (args[0].IsUndefined()) {
    engine.CallMethod(self, on_load, Args(std::vector<Value>{Value(false)}));
    return Value();
  }
  // Parsing happens before loaded is set and onLoad is called, so handlers see the new tree and
  // status. onLoad is looked up on the object, so an instance's own handler replaces the
  // prototype's empty one.
  if (XmlNode* n = AsNode(self)) ParseInto(engine, n, args[0]);
  engine.SetMember(self, engine.Intern("loaded"), Value(true));
  engine.CallMethod(self, on_load, Args(std::vector<Value>{Value(true)}));
  return Value();
}

Value Nothing(Engine&, Object*, const Args&) {
  return Value();
}

}  // namespace

// XMLNode is defined first here. NewXmlNode looks up XMLNode.prototype on the global at each call.
void InstallXmlClasses(Engine& engine) {
  Object* node_proto = engine.NewObject();
  DefineMethods(engine, node_proto,
                {{"cloneNode", CloneNode, 253, 1},
                 {"removeNode", RemoveNode, 253, 2},
                 {"insertBefore", InsertBefore, 253, 3},
                 {"appendChild", AppendChild, 253, 4},
                 {"hasChildNodes", HasChildNodes, 253, 5},
                 {"toString", NodeToString, 253, 6},
                 {"getNamespaceForPrefix", GetNamespaceForPrefix, 253, 7},
                 {"getPrefixForNamespace", GetPrefixForNamespace, 253, 8}});
  DefineAccessor(engine, node_proto, "nodeType", GetNodeType, nullptr);
  DefineAccessor(engine, node_proto, "nodeName", GetNodeName, SetNodeName);
  DefineAccessor(engine, node_proto, "nodeValue", GetNodeValue, SetNodeValue);
  DefineAccessor(engine, node_proto, "attributes", GetAttributes, SetAttributes);
  DefineAccessor(engine, node_proto, "childNodes", GetChildNodes, nullptr);
  DefineAccessor(engine, node_proto, "firstChild", GetFirstChild, nullptr);
  DefineAccessor(engine, node_proto, "lastChild", GetLastChild, nullptr);
  DefineAccessor(engine, node_proto, "nextSibling", GetNextSibling, nullptr);
  DefineAccessor(engine, node_proto, "previousSibling", GetPreviousSibling, nullptr);
  DefineAccessor(engine, node_proto, "parentNode", GetParentNode, nullptr);
  DefineAccessor(engine, node_proto, "prefix", GetPrefix, nullptr);
  DefineAccessor(engine, node_proto, "localName", GetLocalName, nullptr);
  DefineAccessor(engine, node_proto, "namespaceURI", GetNamespaceUri, nullptr);
  Function* node_ctor =
      DefineClass(engine, engine.global(), "XMLNode", nullptr, XmlNodeConstruct, node_proto);
  engine.RegisterNative(253, 0, node_ctor);

  // XML.prototype inherits from XMLNode.prototype, so XML documents get every node accessor and
  // method above.
  Object* xml_proto = engine.NewObject(node_proto);
  DefineMethods(engine, xml_proto,
                {{"createElement", CreateElement, 253, 10},
                 {"createTextNode", CreateTextNode, 253, 11},
                 {"parseXML", ParseXmlMethod, 253, 12},
                 {"load", Load},
                 {"send", Nothing},
                 {"sendAndLoad", SendAndLoad},
                 {"getBytesLoaded", GetBytesLoaded},
                 {"getBytesTotal", GetBytesTotal},
                 {"addRequestHeader", Nothing},
                 {"onData", OnData},
                 {"onLoad", Nothing}});
  // These defaults sit on the prototype and are non-enumerable. ParseInto defines status, xmlDecl
  // and docTypeDecl on the instance, which shadow them.
  engine.Define(xml_proto, "contentType", Value(engine.Intern("application/x-www-form-urlencoded")),
                kDontEnum);
  engine.Define(xml_proto, "ignoreWhite", Value(false), kDontEnum);
  // loaded starts undefined, and only OnData sets it to true.
  engine.Define(xml_proto, "loaded", Value(), kDontEnum);
  engine.Define(xml_proto, "status", Value(0), kDontEnum);
  engine.Define(xml_proto, "xmlDecl", Value(), kDontEnum);
  engine.Define(xml_proto, "docTypeDecl", Value(), kDontEnum);
  DefineClass(engine, engine.global(), "XML", nullptr, XmlConstruct, xml_proto);
}

}  // namespace gleam::avm1

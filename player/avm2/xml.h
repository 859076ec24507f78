#pragma once

// The E4X object model: XML nodes and lists, Namespace and QName objects, and the
// operations the XML classes and the VM's operators share.
#include <string>
#include <vector>

#include "player/avm2/builtins.h"

namespace gleam::avm2 {

// A namespace as XML keeps it: a prefix (null when it has none, "undefined" to scripts) and
// a uri.
struct XmlNs {
  String* prefix = nullptr;
  String* uri = nullptr;
};

class NamespaceObject : public Object {
 public:
  NamespaceObject() : Object(ObjectKind::kNamespace) {}
  String* prefix = nullptr;  // null: undefined
  String* uri = nullptr;
  const Namespace* vm_ns = nullptr;  // the namespace lookups use
  void Trace(Tracer& tracer) const override {
    Object::Trace(tracer);
    tracer.Mark(prefix);
    tracer.Mark(uri);
  }
};

class QNameObject : public Object {
 public:
  QNameObject() : Object(ObjectKind::kQName) {}
  String* uri = nullptr;  // null: any namespace
  String* prefix = nullptr;
  String* local = nullptr;  // "*" for any name
  bool attribute = false;
  // for-in gives "uri" and "localName"; for-each gives the local name, then the uri.
  std::uint32_t EnumCount() const override { return 2; }
  Value EnumName(VM& vm, std::uint32_t index) override;
  Value EnumValue(VM& vm, std::uint32_t index) override;
  void Trace(Tracer& tracer) const override {
    Object::Trace(tracer);
    tracer.Mark(uri);
    tracer.Mark(prefix);
    tracer.Mark(local);
  }
};

enum class XmlKind : std::uint8_t { kElement, kText, kComment, kProcessingInstruction, kAttribute };

class XmlObject : public Object {
 public:
  XmlObject() : Object(ObjectKind::kXml) {}
  XmlKind node = XmlKind::kText;
  bool cdata = false;       // text written back as a CDATA section
  String* local = nullptr;  // elements, attributes, processing instructions
  XmlNs ns;                 // elements and attributes
  std::u16string value;     // text, comments, processing instructions, attributes
  XmlObject* parent = nullptr;
  std::vector<XmlObject*> children;
  std::vector<XmlObject*> attributes;
  std::vector<XmlNs> namespaces;  // declared on this element

  std::uint32_t EnumCount() const override { return 1; }
  Value EnumName(VM& vm, std::uint32_t index) override;
  Value EnumValue(VM& vm, std::uint32_t index) override;
  void Trace(Tracer& tracer) const override;
};

// A name as E4X matches it: a local name (null: any) and the uris it may be in.
struct XmlName {
  bool attribute = false;
  String* local = nullptr;
  bool any_uri = false;
  bool elements_only = false;  // *::* in bytecode finds no text, comments or instructions
  std::vector<String*> uris;
  String* create_uri = nullptr;  // the uri a node made for this name gets
  String* create_prefix = nullptr;
  bool Matches(const XmlObject* node) const;
};

class XmlListObject : public Object {
 public:
  XmlListObject() : Object(ObjectKind::kXmlList) {}
  std::vector<XmlObject*> items;
  Object* target = nullptr;  // the object and name the list came from, for writes
  bool has_target_name = false;
  XmlName target_name;

  std::uint32_t EnumCount() const override { return static_cast<std::uint32_t>(items.size()); }
  Value EnumName(VM& vm, std::uint32_t index) override;
  Value EnumValue(VM& vm, std::uint32_t index) override;
  void Trace(Tracer& tracer) const override;
};

XmlObject* AsXml(const Value& v);
XmlListObject* AsXmlList(const Value& v);
inline bool IsXmlOrList(const Value& v) {
  return AsXml(v) || AsXmlList(v);
}

// The settings of the XML class.
struct XmlSettings {
  bool ignore_comments = true;
  bool ignore_processing_instructions = true;
  bool ignore_whitespace = true;
  bool pretty_printing = true;
  int pretty_indent = 2;
};
XmlSettings& SettingsOf(VM& vm);

// Recursion over nested nodes ends in Flash's stack overflow error, not the process's.
inline constexpr int kMaxXmlDepth = 1024;
class XmlDepthGuard {
 public:
  explicit XmlDepthGuard(VM& vm);
  ~XmlDepthGuard();
  XmlDepthGuard(const XmlDepthGuard&) = delete;
  XmlDepthGuard& operator=(const XmlDepthGuard&) = delete;
};

// Making nodes and lists.
XmlObject* NewXml(VM& vm, XmlKind kind);
XmlListObject* NewXmlList(VM& vm);
XmlObject* DeepCopy(VM& vm, const XmlObject* node, XmlObject* parent);
Value MakeQName(VM& vm, String* uri, String* local, String* prefix = nullptr);

// Parsing: the nodes of `text` at the top level, in `default_uri` (throws TypeError for
// malformed markup).
std::vector<XmlObject*> ParseXml(VM& vm, const std::u16string& text, String* default_uri,
                                 bool keep_root_siblings);
// ToXML and ToXMLList.
XmlObject* ToXml(VM& vm, const Value& v);
XmlListObject* ToXmlList(VM& vm, const Value& v);

// Text.
std::u16string XmlToString(VM& vm, const Value& v);  // toString
std::u16string XmlToXmlString(VM& vm, const Value& v);
std::u16string EscapeElementText(const std::u16string& text);
std::u16string EscapeAttributeText(const std::u16string& text);
bool HasSimpleContent(const XmlObject* node);
bool IsXmlName(const std::u16string& name);

// Names.
String* DefaultNamespaceUri(VM& vm);
XmlName XmlNameOf(VM& vm, const Multiname& name);
XmlName XmlNameFromValue(VM& vm, const Value& v, bool attribute);
// The namespace of `uri` in scope at `node`, with its prefix if one is declared.
XmlNs FindInScope(const XmlObject* node, String* uri);
std::vector<XmlNs> InScopeNamespaces(const XmlObject* node);
void AddInScopeNamespace(VM& vm, XmlObject* node, XmlNs ns);

// Property access through E4X rules.
Value XmlGet(VM& vm, Object* object, const XmlName& name);
void XmlPut(VM& vm, Object* object, const XmlName& name, const Value& value);
bool XmlDelete(VM& vm, Object* object, const XmlName& name);
bool XmlHas(VM& vm, Object* object, const XmlName& name);
bool ArrayIndexOf(const XmlName& name, std::uint32_t* index);
void Append(XmlListObject* list, const Value& v);
void InsertChildren(VM& vm, XmlObject* parent, std::size_t at, const Value& value);
void ReplaceChild(VM& vm, XmlObject* parent, std::size_t at, const Value& value);
void RemoveChildAt(XmlObject* parent, std::size_t at);
std::size_t ChildIndex(const XmlObject* node);
void Normalize(VM& vm, XmlObject* node);
bool NodesEqual(VM& vm, const XmlObject* a, const XmlObject* b);

}  // namespace gleam::avm2

#pragma once

#include <string>
#include <vector>

#include "player/avm1/array_object.h"
#include "player/avm1/engine.h"

namespace gleam::avm1 {

enum class XmlNodeType : int { kElement = 1, kText = 3 };

// A node of an XML tree (XMLNode and XML objects alike): an element with a name, attributes
// and children, or a text node with a value. The links (parent, children, siblings) are
// kept here and shown to scripts through XMLNode's properties.
class XmlNode final : public Object {
 public:
  explicit XmlNode(Object* proto) : Object(proto) {}
  void Trace(Tracer& tracer) override;

  XmlNodeType type = XmlNodeType::kElement;
  String* name = nullptr;   // elements; null for a document
  String* value = nullptr;  // text nodes
  XmlNode* parent = nullptr;
  std::vector<XmlNode*> children;
  Object* attributes = nullptr;
  ArrayObject* child_array = nullptr;  // childNodes, kept in step with `children` once asked for

  // Detaches from the parent; does nothing without one.
  void Detach(Engine& engine);
  // Inserts `child` (detached first) before `before`, or last when `before` is null or not
  // a child. Refuses to make a node its own ancestor.
  bool Insert(Engine& engine, XmlNode* child, XmlNode* before);
  // The childNodes array: the same object every time, rewritten whenever the children change.
  ArrayObject* ChildArray(Engine& engine);
  XmlNode* Sibling(int direction) const;
};

// A new XMLNode object (prototype XMLNode.prototype) with an empty attributes object.
XmlNode* NewXmlNode(Engine& engine, XmlNodeType type, String* name_or_value);
// The XML text of a node and its subtree, escaped as Flash writes it.
std::u16string SerializeXml(Engine& engine, XmlNode* node);
// &, <, >, " and ' as entities.
std::u16string EscapeXml(std::u16string_view text);
// Entities (&lt; &gt; &amp; &quot; &apos; &#N; &#xN;) back to characters; unknown ones stay.
std::u16string UnescapeXml(std::u16string_view text);

}  // namespace gleam::avm1

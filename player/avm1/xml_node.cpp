/*
 * Keeps an XML tree's links consistent and turns nodes into and out of text. Each node owns an
 * ordered children vector and a parent back-pointer. Insert and Detach change both sides together
 * and, when a childNodes array has been handed out, rewrite it so scripts see the change. Trace
 * marks every link, so the collector keeps the whole tree alive from any node in it. EscapeXml and
 * UnescapeXml handle entities, and the recursive Serialize uses EscapeXml to write a subtree, with
 * caps on depth and output length.
 */
#include "player/avm1/xml_node.h"

#include <algorithm>

namespace gleam::avm1 {

void XmlNode::Trace(Tracer& tracer) {
  Object::Trace(tracer);
  tracer.Mark(name);
  tracer.Mark(value);
  tracer.Mark(parent);
  tracer.Mark(attributes);
  tracer.Mark(child_array);
  // Children are marked from the vector, so they stay reachable even when no childNodes array
  // exists.
  for (XmlNode* c : children) tracer.Mark(c);
}

void XmlNode::Detach(Engine& engine) {
  if (parent == nullptr) return;
  XmlNode* old_parent = parent;
  auto& siblings = parent->children;
  // std::remove drops every occurrence of this node from the parent's list before the parent link
  // is cleared.
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent = nullptr;
  // Rewriting is needed only when a childNodes array was handed out; ChildArray then shortens it
  // to the new count.
  if (old_parent->child_array != nullptr) old_parent->ChildArray(engine);
}

ArrayObject* XmlNode::ChildArray(Engine& engine) {
  if (child_array == nullptr) child_array = NewArrayObject(engine);
  // Every index is rewritten, then SetLength cuts off stale entries. For example, going from 3
  // children to 2 rewrites indices 0 and 1 and sets the length to 2.
  for (std::size_t i = 0; i < children.size(); ++i)
    SetIndex(engine, child_array, static_cast<std::int64_t>(i), Value(static_cast<Object*>(children[i])));
  child_array->SetLength(engine, static_cast<std::int32_t>(children.size()));
  return child_array;
}

bool XmlNode::Insert(Engine& engine, XmlNode* child, XmlNode* before) {
  if (child == nullptr) return false;
  // Walks from this node up to the root. Meeting `child` there means the insert would form a
  // cycle, and this also rejects inserting a node into itself.
  for (XmlNode* a = this; a != nullptr; a = a->parent)
    if (a == child) return false;
  // Detaching first means that if `child` is already in this list, it is removed before `before`
  // is looked up. If `before` is missing, find returns end and the child is appended.
  child->Detach(engine);
  auto at = std::find(children.begin(), children.end(), before);
  children.insert(before == nullptr ? children.end() : at, child);
  child->parent = this;
  if (child_array != nullptr) ChildArray(engine);
  return true;
}

XmlNode* XmlNode::Sibling(int direction) const {
  if (parent == nullptr) return nullptr;
  const auto& siblings = parent->children;
  const auto it = std::find(siblings.begin(), siblings.end(), this);
  if (it == siblings.end()) return nullptr;
  // The index is signed, so stepping back from the first child gives -1, and the range check
  // returns null.
  const auto index = (it - siblings.begin()) + direction;
  if (index < 0 || index >= static_cast<std::ptrdiff_t>(siblings.size())) return nullptr;
  return siblings[static_cast<std::size_t>(index)];
}

XmlNode* NewXmlNode(Engine& engine, XmlNodeType type, String* name_or_value) {
  Object* proto = nullptr;
  // The prototype is looked up anew on each call, so a script that replaces XMLNode.prototype
  // affects nodes made later. Without an XMLNode global, Object.prototype is used.
  if (Object* ctor = engine.GetMember(engine.global(), engine.Intern("XMLNode")).AsObjectOrNull())
    proto = engine.GetMember(ctor, engine.atoms.prototype).AsObjectOrNull();
  auto* node = engine.heap().Make<XmlNode>(proto ? proto : engine.object_prototype());
  node->type = type;
  if (type == XmlNodeType::kElement)
    node->name = name_or_value;
  else
    node->value = name_or_value;
  node->attributes = engine.NewObject();
  return node;
}

std::u16string EscapeXml(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\'': out += u"&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

std::u16string UnescapeXml(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'&') {
      out += text[i];
      continue;
    }
    const std::size_t end = text.find(u';', i);
    // An entity may have at most nine characters between & and the semicolon, so a stray & does
    // not swallow a long run of text while reaching for a distant semicolon. In that case the & is
    // copied and scanning goes on after it.
    if (end == std::u16string_view::npos || end - i > 10) {
      out += text[i];
      continue;
    }
    const std::u16string_view entity = text.substr(i + 1, end - i - 1);
    char32_t c = 0;
    if (entity == u"lt")
      c = u'<';
    else if (entity == u"gt")
      c = u'>';
    else if (entity == u"amp")
      c = u'&';
    else if (entity == u"quot")
      c = u'"';
    else if (entity == u"apos")
      c = u'\'';
    else if (entity.size() > 1 && entity[0] == u'#') {
      const bool hex = entity[1] == u'x' || entity[1] == u'X';
      std::size_t k = hex ? 2 : 1;
      char32_t n = 0;
      // "&#;" and "&#x;" have no digits and fail.
      bool ok = k < entity.size();
      for (; k < entity.size() && ok; ++k) {
        const char16_t d = entity[k];
        int digit = -1;
        if (d >= u'0' && d <= u'9')
          digit = d - u'0';
        else if (hex && d >= u'a' && d <= u'f')
          digit = d - u'a' + 10;
        else if (hex && d >= u'A' && d <= u'F')
          digit = d - u'A' + 10;
        if (digit < 0)
          ok = false;
        else
          n = n * (hex ? 16 : 10) + static_cast<char32_t>(digit);
        // Checked after each digit, so the loop stops as soon as n passes the Unicode range and
        // before it can grow further.
        if (n > 0x10FFFF) ok = false;
      }
      if (ok) c = n;
    }
    // c stays 0 for unknown names, bad digits and &#0;, and the entity text is then kept
    // literally.
    if (c == 0) {
      out += text[i];
      continue;
    }
    // Characters above the BMP become a UTF-16 surrogate pair. For example, &#x1F600; gives 0xF600
    // after the subtraction, so the pair is 0xD83D and 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    // Jumps to the semicolon; the loop's increment then moves past it.
    i = end;
  }
  return out;
}

namespace {

void Serialize(Engine& engine, XmlNode* node, std::u16string& out, int depth) {
  // Past depth 4096, or once the output exceeds kMaxStringLength, the rest of the subtree is
  // dropped, so the text may be truncated.
  if (depth > 4096 || out.size() > kMaxStringLength) return;
  if (node->type == XmlNodeType::kText) {
    if (node->value) out += EscapeXml(node->value->text());
    return;
  }
  // A nameless element (a document) writes no tag of its own, only its children.
  if (node->name != nullptr) {
    out += u'<';
    out += node->name->text();
    if (node->attributes != nullptr) {
      // In for..in order, which is the order they were written in.
      const auto& attributes = node->attributes->properties();
      for (auto it = attributes.rbegin(); it != attributes.rend(); ++it) {
        const Property& p = *it;
        // Non-enumerable attribute properties are not written.
        if (p.flags & kDontEnum) continue;
        out += u' ';
        out += p.name->text();
        out += u"=\"";
        out += EscapeXml(engine.ToText(p.value));
        out += u'"';
      }
    }
    // Childless elements are written self-closed, e.g. <a b="1" />.
    if (node->children.empty()) {
      out += u" />";
      return;
    }
    out += u'>';
  }
  for (XmlNode* child : node->children) Serialize(engine, child, out, depth + 1);
  if (node->name != nullptr) {
    out += u"</";
    out += node->name->text();
    out += u'>';
  }
}

}  // namespace

std::u16string SerializeXml(Engine& engine, XmlNode* node) {
  std::u16string out;
  Serialize(engine, node, out, 0);
  return out;
}

}  // namespace gleam::avm1

// XML and XMLList as text: toString, toXMLString and the escaping of values.
#include "player/avm2/xml.h"

namespace gleam::avm2 {
namespace {

bool IsSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Strips only space, tab, newline and carriage return from both ends, so "  a b \n" becomes "a b"
// and text made only of those characters becomes empty.
std::u16string TrimSpace(const std::u16string& text) {
  std::size_t a = 0, b = text.size();
  while (a < b && IsSpace(text[a])) ++a;
  while (b > a && IsSpace(text[b - 1])) --b;
  return text.substr(a, b - a);
}

// Searches from the innermost declaration (the last one pushed) outward. It returns the first
// unshadowed declaration whose prefix equals `preferred_prefix`, or else the innermost unshadowed
// one for the uri, or null. For example, with scope [{p,"u"},{p,"v"}], searching "u" gives null
// because the later p hides the earlier one. `uri` must be non-null.
const XmlNs* FindByUri(const std::vector<XmlNs>& scope, const String* uri, const String* preferred_prefix) {
  const XmlNs* found = nullptr;
  for (auto it = scope.rbegin(); it != scope.rend(); ++it) {
    if (it->uri->text() != uri->text()) continue;
    // A prefix shadowed by a later declaration of the same prefix does not name this uri.
    bool shadowed = false;
    for (auto later = scope.rbegin(); later != it; ++later)
      if (later->prefix && it->prefix && later->prefix->text() == it->prefix->text()) shadowed = true;
    if (shadowed) continue;
    if (preferred_prefix && it->prefix && it->prefix->text() == preferred_prefix->text()) return &*it;
    if (!found) found = &*it;
  }
  return found;
}

// Returns the innermost declaration bound to `prefix`. Entries with a null prefix never match, not
// even for u"", so a search for the empty prefix finds only declarations whose prefix is an
// explicit empty string.
const XmlNs* FindByPrefix(const std::vector<XmlNs>& scope, const std::u16string& prefix) {
  for (auto it = scope.rbegin(); it != scope.rend(); ++it)
    if (it->prefix && it->prefix->text() == prefix) return &*it;
  return nullptr;
}

// Builds markup in `out_` as Write recurses. The settings reference is taken once at construction,
// so every node in one output uses the same pretty-printing choices.
class Writer {
 public:
  Writer(VM& vm) : vm_(vm), settings_(SettingsOf(vm)) {}

  // `scope` holds the namespaces the enclosing output already declares.
  void Write(const XmlObject* node, std::vector<XmlNs>& scope, int indent, bool top) {
    const XmlDepthGuard guard(vm_);
    const bool pretty = settings_.pretty_printing;
    // Indentation goes before every node kind, including text and comment children. The top call
    // passes 0.
    if (pretty) out_.append(static_cast<std::size_t>(indent), u' ');
    switch (node->node) {
      case XmlKind::kText:
        // CDATA, comments and processing instructions are copied without escaping. Only plain text
        // is escaped, and when pretty printing is on it is trimmed first.
        if (node->cdata) {
          out_ += u"<![CDATA[" + node->value + u"]]>";
        } else {
          out_ += EscapeElementText(pretty ? TrimSpace(node->value) : node->value);
        }
        return;
      // An attribute written on its own gives only its escaped value, with no name and no quotes.
      case XmlKind::kAttribute: out_ += EscapeAttributeText(node->value); return;
      case XmlKind::kComment: out_ += u"<!--" + node->value + u"-->"; return;
      case XmlKind::kProcessingInstruction:
        out_ += u"<?" + node->local->text() + u" " + node->value + u"?>";
        return;
      case XmlKind::kElement: break;
    }
    // The scope is used as a stack. Whatever this element adds is cut back to this size once its
    // start tag, or its whole subtree, has been written.
    const std::size_t scope_size = scope.size();
    std::vector<XmlNs> declarations;
    auto declare = [&](const XmlNs& ns) {
      declarations.push_back(ns);
      scope.push_back(ns);
    };
    // The element's own namespaces are declared unless the same prefix already maps to the same
    // uri in scope. A prefix mapped to a different uri is declared again.
    for (const XmlNs& ns : node->namespaces) {
      const XmlNs* existing = FindByPrefix(scope, ns.prefix ? ns.prefix->text() : u"");
      if (existing && existing->uri->text() == ns.uri->text()) continue;
      declare(ns);
    }
    if (top) {
      // A node written on its own declares what its ancestors declared for it.
      for (const XmlObject* a = node->parent; a; a = a->parent)
        for (const XmlNs& ns : a->namespaces)
          if (!FindByPrefix(scope, ns.prefix ? ns.prefix->text() : u"")) declare(ns);
    }
    // The element name is resolved before its attributes, so it gets first claim on a free prefix.
    // Any declarations QualifiedName adds are still written, after the attributes, on this start
    // tag.
    const std::u16string name = QualifiedName(node, scope, declarations);
    std::u16string attributes;
    for (const XmlObject* attribute : node->attributes) {
      attributes += u" " + QualifiedName(attribute, scope, declarations) + u"=\"" +
                    EscapeAttributeText(attribute->value) + u"\"";
    }
    out_ += u"<" + name + attributes;
    // A null or empty prefix produces a default `xmlns="..."` declaration.
    for (const XmlNs& ns : declarations) {
      out_ += u" xmlns";
      if (ns.prefix && ns.prefix->size() != 0) out_ += u":" + ns.prefix->text();
      out_ += u"=\"" + EscapeAttributeText(ns.uri->text()) + u"\"";
    }
    // An element with no children closes itself, as in `<a/>`, even when pretty printing is on.
    if (node->children.empty()) {
      out_ += u"/>";
      scope.resize(scope_size);
      return;
    }
    out_ += u">";
    // A lone text child stays inline (`<a>hi</a>`). Otherwise each child goes on its own line. For
    // example, with indent 0 and pretty_indent 2, two element children each start with a newline
    // and 2 spaces, and the close tag starts a fresh line at column 0.
    const bool indent_children = node->children.size() > 1 || node->children[0]->node != XmlKind::kText;
    // When children are not indented, they receive indent 0, so an inline text child gets no
    // leading spaces.
    const int next = pretty && indent_children ? indent + settings_.pretty_indent : 0;
    for (const XmlObject* child : node->children) {
      if (pretty && indent_children) out_ += u"\n";
      Write(child, scope, next, false);
    }
    if (pretty && indent_children) {
      out_ += u"\n";
      out_.append(static_cast<std::size_t>(indent), u' ');
    }
    out_ += u"</" + name + u">";
    scope.resize(scope_size);
  }

  std::u16string& out() { return out_; }

 private:
  // The name with the prefix of its namespace, declaring the namespace when nothing in
  // scope names it.
  std::u16string QualifiedName(const XmlObject* node, std::vector<XmlNs>& scope,
                               std::vector<XmlNs>& declarations) {
    const String* uri = node->ns.uri;
    // A node with no namespace, or one whose uri is empty, is written by its local name alone.
    if (!uri) return node->local->text();
    // Flash declares no xmlns="" for a name in no namespace under a default namespace.
    if (uri->size() == 0) return node->local->text();
    const XmlNs* found = FindByUri(scope, uri, node->ns.prefix);
    if (!found) {
      String* prefix = node->ns.prefix;
      // A new prefix is chosen when the node has none or its own prefix is already bound in scope.
      // The empty prefix is used if no explicit empty prefix is in scope. Otherwise generated
      // names are tried in order: n=0 gives "aaa", n=1 "aab", n=26 "aba", and the first name not
      // in scope wins.
      if (!prefix || FindByPrefix(scope, prefix->text())) {
        prefix = FindByPrefix(scope, u"") ? nullptr : vm_.Intern(u"");
        for (int n = 0; !prefix; ++n) {
          std::u16string candidate = u"aaa";
          candidate[2] = static_cast<char16_t>(u'a' + n % 26);
          candidate[1] = static_cast<char16_t>(u'a' + (n / 26) % 26);
          if (!FindByPrefix(scope, candidate)) prefix = vm_.Intern(candidate);
        }
      }
      // The new declaration goes into `declarations`, so it is written on this start tag, and into
      // `scope`, so later attributes and children reuse it.
      const XmlNs ns{prefix, const_cast<String*>(uri)};
      declarations.push_back(ns);
      scope.push_back(ns);
      // `found` points into `scope`, so it is only used here, before anything else is pushed.
      found = &scope.back();
      if (!found->prefix || found->prefix->size() == 0) return node->local->text();
      return found->prefix->text() + u":" + node->local->text();
    }
    if (!found->prefix || found->prefix->size() == 0) return node->local->text();
    return found->prefix->text() + u":" + node->local->text();
  }

  VM& vm_;
  const XmlSettings& settings_;
  std::u16string out_;
};

// Text and attribute nodes give their raw value. Any other node gives the concatenation of its
// direct text children (CDATA included), skipping nested elements, comments and instructions.
// Nothing is escaped.
std::u16string SimpleText(const XmlObject* node) {
  if (node->node == XmlKind::kText || node->node == XmlKind::kAttribute) return node->value;
  std::u16string text;
  for (const XmlObject* child : node->children)
    if (child->node == XmlKind::kText) text += child->value;
  return text;
}

// Starts from an empty scope with top set, so the node declares whatever namespaces its ancestors
// supplied.
std::u16string NodeXmlString(VM& vm, const XmlObject* node) {
  Writer writer(vm);
  std::vector<XmlNs> scope;
  writer.Write(node, scope, 0, true);
  return std::move(writer.out());
}

// A one-item list defers to that item's own test. Otherwise the list is simple when it holds no
// elements, which includes the empty list.
bool ListHasSimpleContent(const XmlListObject* list) {
  if (list->items.size() == 1) return HasSimpleContent(list->items[0]);
  for (const XmlObject* item : list->items)
    if (item->node == XmlKind::kElement) return false;
  return true;
}

}  // namespace

// Comments and processing instructions never count as simple. Any other node is simple when none
// of its children is an element, so an empty element is simple.
bool HasSimpleContent(const XmlObject* node) {
  if (node->node == XmlKind::kComment || node->node == XmlKind::kProcessingInstruction) return false;
  for (const XmlObject* child : node->children)
    if (child->node == XmlKind::kElement) return false;
  return true;
}

// Only &, < and > are escaped here; quotes pass through unchanged.
std::u16string EscapeElementText(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// Quotes are escaped, and newline, carriage return and tab become character references, so they
// survive XML attribute-value normalisation. '>' is left as it is.
std::u16string EscapeAttributeText(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\n': out += u"&#xA;"; break;
      case u'\r': out += u"&#xD;"; break;
      case u'\t': out += u"&#x9;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// Simple content yields unescaped text. Anything else yields full markup. A simple list
// concatenates its items' text, skipping comments and instructions. Non-XML values are converted
// as ordinary values.
std::u16string XmlToString(VM& vm, const Value& v) {
  if (XmlObject* node = AsXml(v)) {
    if (HasSimpleContent(node)) return SimpleText(node);
    return NodeXmlString(vm, node);
  }
  if (XmlListObject* list = AsXmlList(v)) {
    if (!ListHasSimpleContent(list)) return XmlToXmlString(vm, v);
    std::u16string text;
    for (const XmlObject* item : list->items)
      if (item->node != XmlKind::kComment && item->node != XmlKind::kProcessingInstruction)
        text += SimpleText(item);
    return text;
  }
  return vm.ToText(v);
}

// List items are joined with newlines. Each item is written independently, so it carries its own
// namespace declarations. A non-XML value is escaped as element text.
std::u16string XmlToXmlString(VM& vm, const Value& v) {
  if (XmlObject* node = AsXml(v)) return NodeXmlString(vm, node);
  if (XmlListObject* list = AsXmlList(v)) {
    std::u16string text;
    for (std::size_t i = 0; i < list->items.size(); ++i) {
      if (i) text += u"\n";
      text += NodeXmlString(vm, list->items[i]);
    }
    return text;
  }
  return EscapeElementText(vm.ToText(v));
}

std::u16string XmlEscape(const std::u16string& text, bool attribute) {
  return attribute ? EscapeAttributeText(text) : EscapeElementText(text);
}

std::u16string XmlEscapeValue(VM& vm, const Value& value, bool attribute) {
  // In attribute position, an XML value is flattened to its string form and then escaped. In
  // element position it is written as markup.
  if (IsXmlOrList(value))
    return attribute ? EscapeAttributeText(XmlToString(vm, value)) : XmlToXmlString(vm, value);
  return XmlEscape(vm.ToText(value), attribute);
}

Value XmlToPrimitive(VM& vm, const Value& value) {
  return vm.Str(XmlToString(vm, value));
}

// The first character must be a letter, an underscore or any code unit at or above 0x80. Later
// characters may also be digits, '-' or '.'. So "a-1" passes, while "1a", "a:b" and "" fail.
bool IsXmlName(const std::u16string& name) {
  if (name.empty()) return false;
  auto start = [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c >= 0x80;
  };
  if (!start(name[0])) return false;
  for (char16_t c : name)
    if (!start(c) && !(c >= u'0' && c <= u'9') && c != u'-' && c != u'.') return false;
  return true;
}

}  // namespace gleam::avm2

// Markup to XML nodes, with the XML class's settings for whitespace, comments and
// processing instructions.
#include "player/avm2/xml.h"

namespace gleam::avm2 {
namespace {

// Only these four characters count as whitespace.
bool IsSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool AllSpace(const std::u16string& text) {
  for (char16_t c : text)
    if (!IsSpace(c)) return false;
  return true;
}

// Trims both ends. An all-space input gives "".
std::u16string Trim(const std::u16string& text) {
  std::size_t a = 0, b = text.size();
  while (a < b && IsSpace(text[a])) ++a;
  while (b > a && IsSpace(text[b - 1])) --b;
  return text.substr(a, b - a);
}

// A name is any run of characters that are neither whitespace nor markup delimiters, so "p:a" or
// "1x" pass unchecked.
bool IsNameChar(char16_t c) {
  return !IsSpace(c) && c != u'>' && c != u'/' && c != u'=' && c != u'<' && c != u'"' && c != u'\'' &&
         c != u'?' && c != u'!';
}

void AppendCodePoint(std::u16string& out, std::uint32_t cp) {
  // A code point above 0xFFFF becomes a surrogate pair. Example: 0x1F600 minus 0x10000 is 0xF600,
  // which gives 0xD800+0x3D and 0xDC00+0x200.
  if (cp >= 0x10000 && cp <= 0x10FFFF) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// Replaces the five named entities and character references; anything else stays as written.
std::u16string DecodeEntities(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'&') {
      out.push_back(text[i]);
      continue;
    }
    // The reference must end with ';' within 12 characters of '&'. Otherwise only the '&' is
    // copied, and scanning resumes at the next character.
    const std::size_t end = text.find(u';', i);
    if (end == std::u16string::npos || end - i > 12) {
      out.push_back(text[i]);
      continue;
    }
    const std::u16string entity = text.substr(i + 1, end - i - 1);
    std::u16string replacement;
    if (entity == u"amp")
      replacement = u"&";
    else if (entity == u"lt")
      replacement = u"<";
    else if (entity == u"gt")
      replacement = u">";
    else if (entity == u"quot")
      replacement = u"\"";
    else if (entity == u"apos")
      replacement = u"'";
    else if (entity.size() > 1 && entity[0] == u'#') {
      // "#" starts a decimal reference, and "#x" or "#X" a hex one. At least one digit is
      // required.
      const bool hex = entity[1] == u'x' || entity[1] == u'X';
      std::uint32_t cp = 0;
      bool ok = entity.size() > (hex ? 2u : 1u);
      for (std::size_t k = hex ? 2 : 1; k < entity.size() && ok; ++k) {
        const char16_t c = entity[k];
        int digit = -1;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        if (hex && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        if (hex && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        // cp is checked before it is multiplied, so it cannot exceed 0x10FFFF*16+15 and never
        // wraps a 32-bit value.
        if (digit < 0 || cp > 0x10FFFF) ok = false;
        cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(std::max(digit, 0));
      }
      // A bad digit or an out-of-range value leaves the whole "&...;" as written.
      if (!ok || cp > 0x10FFFF) {
        out.append(text, i, end - i + 1);
        i = end;
        continue;
      }
      AppendCodePoint(replacement, cp);
    } else {
      out.append(text, i, end - i + 1);
      i = end;
      continue;
    }
    out += replacement;
    i = end;
  }
  return out;
}

// Single left-to-right pass: pos_ is the cursor, open_ holds unclosed elements from outer to
// inner, and top_ collects top-level nodes. It holds references to the text and settings, so it
// lives only for one ParseXml call.
class Parser {
 public:
  Parser(VM& vm, const std::u16string& text, String* default_uri, bool keep_root_siblings)
      : vm_(vm),
        text_(text),
        settings_(SettingsOf(vm)),
        default_uri_(default_uri),
        keep_siblings_(keep_root_siblings) {}

  std::vector<XmlObject*> Run() {
    while (pos_ < text_.size()) {
      if (text_[pos_] == u'<')
        ReadMarkup();
      else
        ReadText();
    }
    // An element left open at the end raises 1085 with the innermost element's name.
    if (!open_.empty())
      vm_.ThrowError(ErrorType::kTypeError, 1085, {open_.back()->local->text(), open_.back()->local->text()});
    return top_;
  }

 private:
  [[noreturn]] void Fail(int id) { vm_.ThrowError(ErrorType::kTypeError, id); }

  bool StartsWith(const char16_t* prefix) const {
    return text_.compare(pos_, std::char_traits<char16_t>::length(prefix), prefix) == 0;
  }

  // Adds a finished node to the open element or the top level.
  void Add(XmlObject* node) {
    if (!open_.empty()) {
      // Parent links are set only inside an element. Top-level nodes keep whatever parent they
      // already have.
      node->parent = open_.back();
      open_.back()->children.push_back(node);
      return;
    }
    // Whitespace between top-level nodes of one XML value is never text of its own.
    if (!keep_siblings_ && node->node == XmlKind::kText && !node->cdata && AllSpace(node->value)) return;
    top_.push_back(node);
  }

  void AddText(std::u16string text, bool cdata) {
    // CDATA is never trimmed or dropped. With ignore_whitespace, whitespace-only text is skipped,
    // and other text is trimmed: "  hi \n" becomes "hi".
    if (!cdata && settings_.ignore_whitespace) {
      if (AllSpace(text)) return;
      text = Trim(text);
    }
    XmlObject* node = NewXml(vm_, XmlKind::kText);
    node->value = std::move(text);
    node->cdata = cdata;
    Add(node);
  }

  void ReadText() {
    // Text runs to the next '<' or to the end. npos is clamped by the min.
    const std::size_t end = std::min(text_.find(u'<', pos_), text_.size());
    AddText(DecodeEntities(text_.substr(pos_, end - pos_)), false);
    pos_ = end;
  }

  void ReadMarkup() {
    // "<!--" and "<![CDATA[" must be tested before "<!", which would otherwise send them to
    // ReadDoctype.
    if (StartsWith(u"<!--")) {
      const std::size_t end = text_.find(u"-->", pos_ + 4);
      // An unterminated comment raises 1094. The content is kept verbatim, without entity
      // decoding, and it is still consumed when comments are ignored.
      if (end == std::u16string::npos) Fail(1094);
      if (!settings_.ignore_comments) {
        XmlObject* node = NewXml(vm_, XmlKind::kComment);
        node->value = text_.substr(pos_ + 4, end - pos_ - 4);
        Add(node);
      }
      pos_ = end + 3;
    } else if (StartsWith(u"<![CDATA[")) {
      const std::size_t end = text_.find(u"]]>", pos_ + 9);
      // An unterminated CDATA section raises 1091. Its text is raw and is flagged as cdata.
      if (end == std::u16string::npos) Fail(1091);
      AddText(text_.substr(pos_ + 9, end - pos_ - 9), true);
      pos_ = end + 3;
    } else if (StartsWith(u"<!")) {
      ReadDoctype();
    } else if (StartsWith(u"<?")) {
      ReadProcessingInstruction();
    } else if (StartsWith(u"</")) {
      ReadEndTag();
    } else {
      ReadStartTag();
    }
  }

  // The doctype is skipped entirely. Bracket depth keeps a '>' inside an internal subset from
  // ending it, and reaching the end of the text raises 1093.
  void ReadDoctype() {
    int depth = 0;
    for (std::size_t i = pos_ + 2; i < text_.size(); ++i) {
      if (text_[i] == u'[') ++depth;
      if (text_[i] == u']') --depth;
      if (text_[i] == u'>' && depth <= 0) {
        pos_ = i + 1;
        return;
      }
    }
    Fail(1093);
  }

  void ReadProcessingInstruction() {
    // The name runs to the first whitespace, and the value runs from the next non-space character
    // up to "?>". An unterminated instruction raises 1097. The "xml" declaration is always
    // dropped.
    const std::size_t end = text_.find(u"?>", pos_ + 2);
    if (end == std::u16string::npos) Fail(1097);
    std::size_t i = pos_ + 2;
    std::size_t name_end = i;
    while (name_end < end && !IsSpace(text_[name_end])) ++name_end;
    const std::u16string name = text_.substr(i, name_end - i);
    std::size_t value_start = name_end;
    while (value_start < end && IsSpace(text_[value_start])) ++value_start;
    pos_ = end + 2;
    if (name == u"xml" || settings_.ignore_processing_instructions) return;
    XmlObject* node = NewXml(vm_, XmlKind::kProcessingInstruction);
    node->local = vm_.Intern(name);
    node->ns.uri = vm_.Intern(u"");
    node->value = text_.substr(value_start, end - value_start);
    Add(node);
  }

  std::u16string ReadName() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  void SkipSpace() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
  }

  // The uri a prefix ("" for the default namespace) is bound to at `element`.
  bool Lookup(XmlObject* element, const std::u16string& prefix, String** uri) {
    // The innermost declaration wins. An undeclared "" gives default_uri_, "xml" has a fixed
    // binding, and any other undeclared prefix gives false.
    for (XmlObject* e = element; e; e = e->parent) {
      for (const XmlNs& ns : e->namespaces) {
        if (ns.prefix && ns.prefix->text() == prefix) {
          *uri = ns.uri;
          return true;
        }
      }
    }
    if (prefix.empty()) {
      *uri = default_uri_;
      return true;
    }
    if (prefix == u"xml") {
      *uri = vm_.Intern(u"http://www.w3.org/XML/1998/namespace");
      return true;
    }
    return false;
  }

  void ReadStartTag() {
    ++pos_;
    const std::u16string name = ReadName();
    if (name.empty()) Fail(1090);
    XmlObject* element = NewXml(vm_, XmlKind::kElement);
    // The parent is set before names are resolved, so that Lookup can climb to the enclosing
    // elements' declarations.
    element->parent = open_.empty() ? nullptr : open_.back();
    std::vector<std::pair<std::u16string, std::u16string>> attributes;
    bool self_closing = false;
    for (;;) {
      SkipSpace();
      if (pos_ >= text_.size()) Fail(1090);
      if (text_[pos_] == u'>') {
        ++pos_;
        break;
      }
      if (StartsWith(u"/>")) {
        pos_ += 2;
        self_closing = true;
        break;
      }
      const std::u16string attribute = ReadName();
      if (attribute.empty()) Fail(1090);
      SkipSpace();
      // A missing '=' or quote raises 1090. An unclosed value raises 1095.
      if (pos_ >= text_.size() || text_[pos_] != u'=') Fail(1090);
      ++pos_;
      SkipSpace();
      if (pos_ >= text_.size() || (text_[pos_] != u'"' && text_[pos_] != u'\'')) Fail(1090);
      const char16_t quote = text_[pos_];
      const std::size_t end = text_.find(quote, pos_ + 1);
      if (end == std::u16string::npos) Fail(1095);
      std::u16string value = DecodeEntities(text_.substr(pos_ + 1, end - pos_ - 1));
      pos_ = end + 1;
      // Duplicates are checked by the qualified name as written, and only against ordinary
      // attributes. A duplicate raises 1104.
      for (const auto& [other, unused] : attributes)
        if (other == attribute) vm_.ThrowError(ErrorType::kTypeError, 1104, {attribute, name});
      // xmlns declarations are stored on the element rather than as attributes. "xmlns:p" binds
      // prefix "p".
      if (attribute == u"xmlns") {
        element->namespaces.push_back({vm_.Intern(u""), vm_.Intern(value)});
      } else if (attribute.rfind(u"xmlns:", 0) == 0) {
        element->namespaces.push_back({vm_.Intern(attribute.substr(6)), vm_.Intern(value)});
      } else {
        attributes.emplace_back(attribute, std::move(value));
      }
    }
    // Names are resolved only after every attribute has been read, so an element's own
    // declarations apply to it whatever order they appear in.
    ResolveName(element, name, false, element);
    for (auto& [attribute, value] : attributes) {
      XmlObject* node = NewXml(vm_, XmlKind::kAttribute);
      node->parent = element;
      node->value = std::move(value);
      ResolveName(node, attribute, true, element);
      element->attributes.push_back(node);
    }
    // The element is added before its children are parsed. A self-closing element is never pushed
    // on the open stack.
    Add(element);
    if (!self_closing) {
      // Nesting deeper than kMaxXmlDepth raises Error 1023.
      if (open_.size() >= static_cast<std::size_t>(kMaxXmlDepth)) vm_.ThrowError(ErrorType::kError, 1023);
      open_.push_back(element);
    }
  }

  // The name is split at the first colon. Example: "p:item" under xmlns:p="urn:x" gives local
  // "item", prefix "p" and uri "urn:x".
  void ResolveName(XmlObject* node, const std::u16string& qualified, bool attribute, XmlObject* scope) {
    const std::size_t colon = qualified.find(u':');
    std::u16string prefix = colon == std::u16string::npos ? u"" : qualified.substr(0, colon);
    const std::u16string local = colon == std::u16string::npos ? qualified : qualified.substr(colon + 1);
    node->local = vm_.Intern(local);
    // An unprefixed attribute is in no namespace with a null prefix. An unprefixed element takes
    // the default uri through Lookup.
    if (attribute && prefix.empty()) {
      node->ns = {nullptr, vm_.Intern(u"")};
      return;
    }
    String* uri = nullptr;
    // An undeclared prefix raises 1083.
    if (!Lookup(scope, prefix, &uri)) vm_.ThrowError(ErrorType::kTypeError, 1083, {prefix, qualified});
    node->ns = {vm_.Intern(prefix), uri};
  }

  void ReadEndTag() {
    pos_ += 2;
    const std::u16string name = ReadName();
    SkipSpace();
    if (pos_ >= text_.size() || text_[pos_] != u'>') Fail(1090);
    ++pos_;
    if (open_.empty()) Fail(1088);
    // The end tag must match the open element's prefix:local as rebuilt here, so </a> does not
    // close p:a. A stray end tag raises 1088.
    XmlObject* element = open_.back();
    std::u16string open_name = element->local->text();
    if (element->ns.prefix && element->ns.prefix->size() != 0)
      open_name = element->ns.prefix->text() + u":" + open_name;
    if (open_name != name) vm_.ThrowError(ErrorType::kTypeError, 1085, {open_name, open_name});
    open_.pop_back();
  }

  VM& vm_;
  // A reference to the caller's text, so it is valid only during ParseXml.
  const std::u16string& text_;
  const XmlSettings& settings_;
  String* default_uri_;
  bool keep_siblings_;
  std::size_t pos_ = 0;
  // Elements still waiting for their end tags, innermost last.
  std::vector<XmlObject*> open_;
  // Finished top-level nodes, in document order.
  std::vector<XmlObject*> top_;
};

}  // namespace

// Returns the top-level nodes. keep_root_siblings decides whether whitespace-only text between
// them is kept.
std::vector<XmlObject*> ParseXml(VM& vm, const std::u16string& text, String* default_uri,
                                 bool keep_root_siblings) {
  return Parser(vm, text, default_uri, keep_root_siblings).Run();
}

}  // namespace gleam::avm2

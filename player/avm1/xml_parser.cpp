/*
 * Reads XML text into children of a given node in a single forward pass. Run looks at the text at
 * the current position and hands off to one reader per construct. Each reader moves pos_ past what
 * it consumed, and any error sets result_.status, which ends the loop. open_ holds the chain of
 * elements still open, with the document at the bottom, and each node is appended to the innermost
 * one as soon as it is read, so a failed parse leaves what was already read in place. Attributes
 * collect in attributes_ until their tag closes.
 */
#include "player/avm1/xml_parser.h"

#include <vector>

namespace gleam::avm1 {
namespace {

// Deeper elements than this are refused as malformed, so a hostile document cannot exhaust
// the stack of the recursive serializer.
constexpr std::size_t kMaxDepth = 4000;

bool IsWhite(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool AllWhite(std::u16string_view text) {
  for (char16_t c : text)
    if (!IsWhite(c)) return false;
  return true;
}

bool StartsWith(std::u16string_view text, std::size_t at, std::u16string_view prefix) {
  return text.substr(at, prefix.size()) == prefix;
}

class Parser {
 public:
  Parser(Engine& engine, std::u16string_view text, XmlNode* document, bool ignore_white)
      : engine_(engine), text_(text), ignore_white_(ignore_white) {
    open_.push_back(document);
  }

  XmlParseResult Run() {
    // The order of the tests matters: "<!--" and "<![CDATA[" are checked before the general "<!",
    // which otherwise is taken as a doctype.
    while (pos_ < text_.size() && result_.status == kXmlOk) {
      if (text_[pos_] != u'<') {
        Text();
      } else if (StartsWith(text_, pos_, u"<?")) {
        Declaration();
      } else if (StartsWith(text_, pos_, u"<!--")) {
        Skip(u"-->", kXmlCommentUnterminated);
      } else if (StartsWith(text_, pos_, u"<![CDATA[")) {
        Cdata();
      } else if (StartsWith(text_, pos_, u"<!")) {
        Doctype();
      } else if (StartsWith(text_, pos_, u"</")) {
        EndTag();
      } else {
        StartTag();
      }
    }
    // Reaching the end with elements still open counts as an unmatched start tag.
    if (result_.status == kXmlOk && open_.size() > 1) result_.status = kXmlStartTagUnmatched;
    return result_;
  }

 private:
  XmlNode* Current() { return open_.back(); }

  void Append(XmlNode* node) { Current()->Insert(engine_, node, nullptr); }

  void Text() {
    // Text runs to the next '<' or to the end of input, and entities in it are decoded.
    std::size_t end = text_.find(u'<', pos_);
    if (end == std::u16string_view::npos) end = text_.size();
    const std::u16string_view raw = text_.substr(pos_, end - pos_);
    pos_ = end;
    // With ignoreWhite set, a run made only of spaces, tabs, CR and LF adds no node. Other text
    // keeps its whitespace.
    if (ignore_white_ && AllWhite(raw)) return;
    Append(NewXmlNode(engine_, XmlNodeType::kText, engine_.NewString(UnescapeXml(raw))));
  }

  void Skip(std::u16string_view terminator, int error) {
    const std::size_t end = text_.find(terminator, pos_);
    // On failure pos_ is left where it was; the status stops Run.
    if (end == std::u16string_view::npos) {
      result_.status = error;
      return;
    }
    pos_ = end + terminator.size();
  }

  void Declaration() {
    const std::size_t start = pos_;
    Skip(u"?>", kXmlDeclarationUnterminated);
    if (result_.status != kXmlOk) return;
    // Any <?...?> is skipped, but only one starting with "<?xml" is kept, and a later one replaces
    // an earlier one.
    if (StartsWith(text_, start, u"<?xml")) {
      result_.xml_decl = std::u16string(text_.substr(start, pos_ - start));
      result_.has_xml_decl = true;
    }
  }

  void Doctype() {
    const std::size_t start = pos_;
    // A doctype ends at the first '>', and its text is stored from "<!" through that character.
    Skip(u">", kXmlDoctypeUnterminated);
    if (result_.status != kXmlOk) return;
    result_.doctype = std::u16string(text_.substr(start, pos_ - start));
    result_.has_doctype = true;
  }

  void Cdata() {
    // 9 is the length of "<![CDATA[". After Skip, pos_ is past "]]>", hence the 3 subtracted
    // below. CDATA text is kept as written, with no entity decoding and no ignoreWhite check.
    const std::size_t start = pos_ + 9;
    Skip(u"]]>", kXmlCdataUnterminated);
    if (result_.status != kXmlOk) return;
    const std::u16string_view raw = text_.substr(start, pos_ - 3 - start);
    Append(NewXmlNode(engine_, XmlNodeType::kText, engine_.NewString(std::u16string(raw))));
  }

  std::u16string_view Name() {
    const std::size_t start = pos_;
    // A name stops at whitespace, '>', '/' or '=' and may be empty; the caller decides whether
    // that is an error.
    while (pos_ < text_.size() && !IsWhite(text_[pos_]) && text_[pos_] != u'>' && text_[pos_] != u'/' &&
           text_[pos_] != u'=')
      ++pos_;
    return text_.substr(start, pos_ - start);
  }

  void SkipWhite() {
    while (pos_ < text_.size() && IsWhite(text_[pos_])) ++pos_;
  }

  void EndTag() {
    pos_ += 2;
    const std::u16string_view name = Name();
    SkipWhite();
    if (pos_ >= text_.size() || text_[pos_] != u'>') {
      result_.status = kXmlMalformedElement;
      return;
    }
    ++pos_;
    // A close tag while only the document is open is an unmatched end tag.
    if (open_.size() == 1) {
      result_.status = kXmlEndTagUnmatched;
      return;
    }
    // The closing name must match the innermost open element exactly. Any other name ends parsing
    // with kXmlStartTagUnmatched.
    if (Current()->name == nullptr || Current()->name->text() != name) {
      result_.status = kXmlStartTagUnmatched;
      return;
    }
    open_.pop_back();
  }

  void StartTag() {
    ++pos_;
    const std::u16string_view name = Name();
    if (name.empty()) {
      result_.status = kXmlMalformedElement;
      return;
    }
    // The element is created before its attributes are read. If the tag turns out malformed, the
    // element is never appended.
    XmlNode* element = NewXmlNode(engine_, XmlNodeType::kElement, engine_.NewString(std::u16string(name)));
    // Clears the attributes left from the previous tag.
    attributes_.clear();
    while (true) {
      SkipWhite();
      if (pos_ >= text_.size()) {
        result_.status = kXmlMalformedElement;
        return;
      }
      if (text_[pos_] == u'>') {
        ++pos_;
        AddAttributes(element);
        Append(element);
        // open_ includes the document, so at most kMaxDepth elements can be open. The next one is
        // still appended, but parsing then stops with kXmlMalformedElement.
        if (open_.size() > kMaxDepth) {
          result_.status = kXmlMalformedElement;
          return;
        }
        open_.push_back(element);
        return;
      }
      // A self-closed element is appended but not pushed, so it takes no children and is not
      // counted against the depth limit.
      if (StartsWith(text_, pos_, u"/>")) {
        pos_ += 2;
        AddAttributes(element);
        Append(element);
        return;
      }
      if (!Attribute(element)) return;
    }
  }

  bool Attribute(XmlNode* element) {
    const std::u16string_view name = Name();
    SkipWhite();
    if (name.empty() || pos_ >= text_.size() || text_[pos_] != u'=') {
      result_.status = kXmlMalformedElement;
      return false;
    }
    ++pos_;
    SkipWhite();
    // Either quote kind is accepted, and the value ends at the next occurrence of the same quote.
    if (pos_ >= text_.size() || (text_[pos_] != u'"' && text_[pos_] != u'\'')) {
      result_.status = kXmlMalformedElement;
      return false;
    }
    const char16_t quote = text_[pos_++];
    const std::size_t end = text_.find(quote, pos_);
    if (end == std::u16string_view::npos) {
      result_.status = kXmlAttributeUnterminated;
      return false;
    }
    const std::u16string value = UnescapeXml(text_.substr(pos_, end - pos_));
    pos_ = end + 1;
    String* atom = engine_.heap().Intern(name);
    // The first of repeated attributes wins.
    for (const auto& [seen, unused] : attributes_)
      if (engine_.Key(seen) == engine_.Key(atom)) return true;
    attributes_.emplace_back(atom, engine_.NewString(value));
    (void)element;
    return true;
  }

  // Stored last first, so that for..in (newest first) gives them in document order.
  void AddAttributes(XmlNode* element) {
    for (auto it = attributes_.rbegin(); it != attributes_.rend(); ++it)
      element->attributes->Put(engine_.Key(it->first), it->first, Value(it->second));
  }

  Engine& engine_;
  std::u16string_view text_;
  bool ignore_white_;
  std::size_t pos_ = 0;
  std::vector<XmlNode*> open_;
  // Names and values of the current tag's attributes, in document order, cleared for each tag.
  std::vector<std::pair<String*, String*>> attributes_;
  XmlParseResult result_;
};

}  // namespace

XmlParseResult ParseXml(Engine& engine, std::u16string_view text, XmlNode* document, bool ignore_white) {
  return Parser(engine, text, document, ignore_white).Run();
}

}  // namespace gleam::avm1

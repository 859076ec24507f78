#pragma once

#include <string>
#include <string_view>

#include "player/avm1/xml_node.h"

namespace gleam::avm1 {

// XML.status codes.
enum XmlStatus : int {
  kXmlOk = 0,
  kXmlCdataUnterminated = -2,
  kXmlDeclarationUnterminated = -3,
  kXmlDoctypeUnterminated = -4,
  kXmlCommentUnterminated = -5,
  kXmlMalformedElement = -6,
  kXmlAttributeUnterminated = -8,
  kXmlStartTagUnmatched = -9,
  kXmlEndTagUnmatched = -10,
};

struct XmlParseResult {
  int status = kXmlOk;
  std::u16string xml_decl;  // the last <?xml ...?>, as written
  std::u16string doctype;   // the last <!DOCTYPE ...>, as written
  bool has_xml_decl = false;
  bool has_doctype = false;
};

// Parses `text` into children of `document`, as Flash's lenient parser does: comments are
// dropped, CDATA becomes text, entities are decoded, whitespace-only text is dropped when
// `ignore_white` is set. Parsing stops at the first error; what was read stays.
XmlParseResult ParseXml(Engine& engine, std::u16string_view text, XmlNode* document, bool ignore_white);

}  // namespace gleam::avm1

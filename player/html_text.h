#pragma once

#include <optional>
#include <string>
#include <vector>

#include "player/geometry.h"
#include "player/text.h"

namespace gleam::player {

// A piece of text in one style.
struct TextSpan {
  std::u32string text;
  std::optional<Rgba> colour;
  std::optional<double> size;  // twips
};

// One paragraph (a line ended by a break) of an edit text.
struct TextParagraph {
  std::vector<TextSpan> spans;
  std::optional<TextAlign> align;
};

// Decodes UTF-8; bytes that are not UTF-8 count as Latin-1 characters.
std::u32string DecodeUtf8(const std::string& text);

// Splits plain text into paragraphs at CR, LF and CR LF.
std::vector<TextParagraph> ParsePlainText(const std::string& text);

// Reads the HTML subset of edit texts: <p align>, <br>, <font color size>, character
// entities; other tags (<b>, <i>, <u>, <textformat>, <span>...) keep their text only.
std::vector<TextParagraph> ParseHtmlText(const std::string& html);

}  // namespace gleam::player

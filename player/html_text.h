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
  std::optional<std::string> face;
  std::optional<bool> bold, italic, underline, kerning;
  std::optional<double> letter_spacing;  // twips
  std::optional<std::string> url, target;

  bool SameStyle(const TextSpan& other) const;
};

// One paragraph (a line ended by a break) of an edit text.
struct TextParagraph {
  std::vector<TextSpan> spans;
  std::optional<TextAlign> align;
  // twips
  std::optional<double> left_margin, right_margin, indent, block_indent, leading;
  std::optional<bool> bullet;
};

// Decodes UTF-8; bytes that are not UTF-8 count as Latin-1 characters.
std::u32string DecodeUtf8(const std::string& text);

// Splits plain text into paragraphs at CR, LF and CR LF.
std::vector<TextParagraph> ParsePlainText(const std::string& text);

// Reads the HTML of edit texts: <p align>, <li>, <br>, <font color size face letterspacing>,
// <b>, <i>, <u>, <a href target>, <textformat> and character entities; other tags keep their
// text only. With `condense_white`, runs of white space are one space and line ends in the
// markup break no paragraph. A multiline field keeps the empty paragraph a closing </p> at
// the end leaves.
std::vector<TextParagraph> ParseHtmlText(const std::string& html, bool condense_white = false,
                                         bool multiline = false);

// The markup Flash Player gives back for text: each paragraph as <P ALIGN> (<LI> for a
// bullet) inside <TEXTFORMAT> when a paragraph setting is not zero, its text in <FONT> with
// every character setting, and inner <FONT>, <A>, <B>, <I>, <U> where spans differ. Unset
// values of a span or paragraph read from `span_defaults` and `paragraph_defaults`, whose
// every value is set.
std::string WriteHtmlText(const std::vector<TextParagraph>& paragraphs, const TextSpan& span_defaults,
                          const TextParagraph& paragraph_defaults);

}  // namespace gleam::player

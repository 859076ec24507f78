#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "player/html_text.h"

namespace gleam::player {

// Formatted text as a field holds it once scripts format ranges of it: paragraphs of spans.
// Positions count characters, each paragraph break as one.

// The number of characters, paragraph breaks included.
std::size_t TextLength(const std::vector<TextParagraph>& paragraphs);

// The characters without formats, paragraphs ended by `paragraph_break`.
std::u32string PlainTextOf(const std::vector<TextParagraph>& paragraphs, char32_t paragraph_break = U'\r');

// Sets on `into` every value that `values` sets.
void MergeSpanFormat(TextSpan& into, const TextSpan& values);
void MergeParagraphFormat(TextParagraph& into, const TextParagraph& values);

// Replaces characters [begin, end) (clamped to the text) with `text` in `format`. CR, LF and
// CR LF in `text` break paragraphs; a new paragraph takes the settings of the one it splits.
void ReplaceText(std::vector<TextParagraph>& paragraphs, std::size_t begin, std::size_t end,
                 const std::u32string& text, const TextSpan& format);

// Sets what `span` sets on the characters [begin, end) and what `paragraph` sets on the
// paragraphs those characters are in.
void ApplyFormat(std::vector<TextParagraph>& paragraphs, std::size_t begin, std::size_t end,
                 const TextSpan& span, const TextParagraph& paragraph);

// The values that every character of [begin, end) shares (unset where they differ), and the
// same of their paragraphs. An empty range reads the character before `begin`.
struct RangeFormat {
  TextSpan span;
  TextParagraph paragraph;
};
RangeFormat FormatOfRange(const std::vector<TextParagraph>& paragraphs, std::size_t begin, std::size_t end);

// Joins neighbouring spans of one style.
void MergeEqualSpans(std::vector<TextParagraph>& paragraphs);

}  // namespace gleam::player

/*
 * Edits rich text held as paragraphs of styled spans. Flatten turns the paragraphs into parallel
 * per-character arrays of code points and formats, with paragraph breaks as U'\r' and one settings
 * entry per paragraph. The public edits work on those positions, and Unflatten rebuilds the spans,
 * joining neighbours of equal style. Positions count one per character and one per break, as
 * TextLength does. Format fields are optionals: merging copies only the values that are set, and
 * querying a range keeps only the values shared across it.
 */
#include "player/text_content.h"

#include <algorithm>

namespace gleam::player {
namespace {

// The text one character at a time: each character's format (spans without text), the
// paragraphs' settings (paragraphs without spans), breaks as U'\r'.
struct FlatText {
  // chars and formats have equal length, and paragraphs holds one more entry than there are breaks
  // in chars.
  std::u32string chars;
  std::vector<TextSpan> formats;
  std::vector<TextParagraph> paragraphs;
  // Records the last paragraph's format, which no break carries, so an empty last paragraph still
  // has a format.
  TextSpan end_format;  // of an empty last paragraph
};

TextSpan FormatOnly(const TextSpan& span) {
  TextSpan format = span;
  format.text.clear();
  return format;
}

// Each character gets its span's format with the text cleared. A break takes the last format of
// its paragraph, and an empty paragraph inherits the previous break's format.
FlatText Flatten(const std::vector<TextParagraph>& paragraphs) {
  FlatText flat;
  for (std::size_t p = 0; p < paragraphs.size(); ++p) {
    TextParagraph settings = paragraphs[p];
    settings.spans.clear();
    flat.paragraphs.push_back(std::move(settings));
    TextSpan last = p > 0 && !flat.formats.empty() ? flat.formats.back() : TextSpan{};
    for (const TextSpan& span : paragraphs[p].spans) {
      last = FormatOnly(span);
      for (char32_t c : span.text) {
        flat.chars.push_back(c);
        flat.formats.push_back(last);
      }
    }
    if (p + 1 < paragraphs.size()) {
      flat.chars.push_back(U'\r');
      flat.formats.push_back(last);
    } else {
      flat.end_format = last;
    }
  }
  // An empty input still yields one default paragraph, so the flat text always has at least one
  // settings entry.
  if (flat.paragraphs.empty()) flat.paragraphs.emplace_back();
  return flat;
}

std::vector<TextParagraph> Unflatten(const FlatText& flat) {
  // front() is always valid because Flatten keeps at least one paragraph's settings.
  std::vector<TextParagraph> paragraphs{flat.paragraphs.front()};
  std::size_t p = 0;
  for (std::size_t i = 0; i < flat.chars.size(); ++i) {
    TextParagraph& current = paragraphs.back();
    if (flat.chars[i] == U'\r') {
      // An empty paragraph keeps its format in a span without text.
      if (current.spans.empty()) current.spans.push_back(flat.formats[i]);
      // Clamped to the last settings entry in case breaks outnumber the stored paragraphs.
      p = std::min(p + 1, flat.paragraphs.size() - 1);
      paragraphs.push_back(flat.paragraphs[p]);
      continue;
    }
    // Characters of the same style extend the current span: "ab" bold followed by "c" plain gives
    // two spans.
    if (current.spans.empty() || !current.spans.back().SameStyle(flat.formats[i]))
      current.spans.push_back(flat.formats[i]);
    current.spans.back().text.push_back(flat.chars[i]);
  }
  if (paragraphs.back().spans.empty()) paragraphs.back().spans.push_back(flat.end_format);
  return paragraphs;
}

// The paragraph index is the number of breaks before the position: in "ab\rcd", position 4 is in
// paragraph 1.
std::size_t ParagraphAt(const FlatText& flat, std::size_t position) {
  return static_cast<std::size_t>(std::count(flat.chars.begin(), flat.chars.begin() + position, U'\r'));
}

template <typename T>
void Keep(std::optional<T>& value, const std::optional<T>& other) {
  // Turns value into the intersection: it stays set only while every compared value equals it.
  if (value != other) value.reset();
}

void KeepShared(TextSpan& shared, const TextSpan& other) {
  Keep(shared.colour, other.colour);
  Keep(shared.size, other.size);
  Keep(shared.face, other.face);
  Keep(shared.bold, other.bold);
  Keep(shared.italic, other.italic);
  Keep(shared.underline, other.underline);
  Keep(shared.kerning, other.kerning);
  Keep(shared.letter_spacing, other.letter_spacing);
  Keep(shared.url, other.url);
  Keep(shared.target, other.target);
}

void KeepShared(TextParagraph& shared, const TextParagraph& other) {
  Keep(shared.align, other.align);
  Keep(shared.left_margin, other.left_margin);
  Keep(shared.right_margin, other.right_margin);
  Keep(shared.indent, other.indent);
  Keep(shared.block_indent, other.block_indent);
  Keep(shared.leading, other.leading);
  Keep(shared.bullet, other.bullet);
}

template <typename T>
void Set(std::optional<T>& value, const std::optional<T>& other) {
  // An unset value in other leaves value as it was.
  if (other) value = other;
}

}  // namespace

std::size_t TextLength(const std::vector<TextParagraph>& paragraphs) {
  // Each pair of neighbouring paragraphs adds one break character; an empty list has length 0.
  std::size_t length = paragraphs.empty() ? 0 : paragraphs.size() - 1;
  for (const TextParagraph& paragraph : paragraphs)
    for (const TextSpan& span : paragraph.spans) length += span.text.size();
  return length;
}

std::u32string PlainTextOf(const std::vector<TextParagraph>& paragraphs, char32_t paragraph_break) {
  std::u32string text;
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    if (i > 0) text.push_back(paragraph_break);
    for (const TextSpan& span : paragraphs[i].spans) text += span.text;
  }
  return text;
}

void MergeSpanFormat(TextSpan& into, const TextSpan& values) {
  Set(into.colour, values.colour);
  Set(into.size, values.size);
  Set(into.face, values.face);
  Set(into.bold, values.bold);
  Set(into.italic, values.italic);
  Set(into.underline, values.underline);
  Set(into.kerning, values.kerning);
  Set(into.letter_spacing, values.letter_spacing);
  Set(into.url, values.url);
  Set(into.target, values.target);
}

void MergeParagraphFormat(TextParagraph& into, const TextParagraph& values) {
  Set(into.align, values.align);
  Set(into.left_margin, values.left_margin);
  Set(into.right_margin, values.right_margin);
  Set(into.indent, values.indent);
  Set(into.block_indent, values.block_indent);
  Set(into.leading, values.leading);
  Set(into.bullet, values.bullet);
}

void ReplaceText(std::vector<TextParagraph>& paragraphs, std::size_t begin, std::size_t end,
                 const std::u32string& text, const TextSpan& format) {
  FlatText flat = Flatten(paragraphs);
  // The range is clamped into the text, so begin 7 and end 9 on a length-5 text both become 5 and
  // the edit appends.
  end = std::min(end, flat.chars.size());
  begin = std::min(begin, end);
  const std::size_t paragraph = ParagraphAt(flat, begin);
  const auto removed_breaks =
      static_cast<std::size_t>(std::count(flat.chars.begin() + begin, flat.chars.begin() + end, U'\r'));
  // The paragraph holding begin keeps its settings, and the settings of each paragraph whose break
  // falls in the range are erased with that break.
  const auto first_removed = flat.paragraphs.begin() + static_cast<std::ptrdiff_t>(paragraph + 1);
  flat.paragraphs.erase(first_removed, first_removed + static_cast<std::ptrdiff_t>(removed_breaks));
  flat.chars.erase(begin, end - begin);
  flat.formats.erase(flat.formats.begin() + begin, flat.formats.begin() + end);

  std::u32string inserted;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "\r\n" collapses to one break and a lone "\n" becomes U'\r', so "a\r\nb\n" inserts a, a
    // break, b and a break.
    if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') continue;
    inserted.push_back(text[i] == U'\n' ? U'\r' : text[i]);
  }
  const TextSpan inserted_format = FormatOnly(format);
  const auto breaks = static_cast<std::size_t>(std::count(inserted.begin(), inserted.end(), U'\r'));
  // Each inserted break starts a paragraph that copies the settings of the paragraph where the
  // insertion begins.
  flat.paragraphs.insert(flat.paragraphs.begin() + static_cast<std::ptrdiff_t>(paragraph + 1), breaks,
                         flat.paragraphs[paragraph]);
  flat.chars.insert(begin, inserted);
  flat.formats.insert(flat.formats.begin() + begin, inserted.size(), inserted_format);
  // An insertion that reaches the end also sets the format of the empty last paragraph, as after
  // inserting "x\r" at the end.
  if (begin + inserted.size() == flat.chars.size()) flat.end_format = inserted_format;
  paragraphs = Unflatten(flat);
}

void ApplyFormat(std::vector<TextParagraph>& paragraphs, std::size_t begin, std::size_t end,
                 const TextSpan& span, const TextParagraph& paragraph) {
  FlatText flat = Flatten(paragraphs);
  end = std::min(end, flat.chars.size());
  begin = std::min(begin, end);
  // Breaks inside the range take the span format as well.
  for (std::size_t i = begin; i < end; ++i) MergeSpanFormat(flat.formats[i], span);
  // A range reaching the end also updates end_format, so an empty last paragraph takes the format.
  if (end == flat.chars.size()) MergeSpanFormat(flat.end_format, span);
  const std::size_t first = ParagraphAt(flat, begin);
  // An empty range still sets the paragraph format of the paragraph at begin.
  const std::size_t last = end > begin ? ParagraphAt(flat, end - 1) : first;
  for (std::size_t p = first; p <= last && p < flat.paragraphs.size(); ++p)
    MergeParagraphFormat(flat.paragraphs[p], paragraph);
  paragraphs = Unflatten(flat);
}

RangeFormat FormatOfRange(const std::vector<TextParagraph>& paragraphs, std::size_t begin, std::size_t end) {
  const FlatText flat = Flatten(paragraphs);
  end = std::min(end, flat.chars.size());
  begin = std::min(begin, end);
  RangeFormat result;
  if (begin == end) {
    // For a caret, the character before it supplies the format; at position 0 it is the first
    // character, or end_format when the text is empty.
    result.span = begin > 0            ? flat.formats[begin - 1]
                  : flat.chars.empty() ? flat.end_format
                                       : flat.formats[0];
    result.paragraph = flat.paragraphs[std::min(ParagraphAt(flat, begin), flat.paragraphs.size() - 1)];
    return result;
  }
  result.span = flat.formats[begin];
  // Only the values shared by every character in the range survive.
  for (std::size_t i = begin + 1; i < end; ++i) KeepShared(result.span, flat.formats[i]);
  const std::size_t first = ParagraphAt(flat, begin);
  // The paragraph of end - 1 is used so that a range ending just after a break does not count the
  // next paragraph.
  const std::size_t last = std::min(ParagraphAt(flat, end - 1), flat.paragraphs.size() - 1);
  result.paragraph = flat.paragraphs[first];
  for (std::size_t p = first + 1; p <= last; ++p) KeepShared(result.paragraph, flat.paragraphs[p]);
  return result;
}

void MergeEqualSpans(std::vector<TextParagraph>& paragraphs) {
  // The empty check keeps an empty list empty, because a round trip would add one default
  // paragraph.
  if (!paragraphs.empty()) paragraphs = Unflatten(Flatten(paragraphs));
}

}  // namespace gleam::player

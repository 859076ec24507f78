// Formats by range over a field's formatted text: replacing characters, formatting ranges
// and reading the format a range shares.
#include "player/text_content.h"

#include <gtest/gtest.h>

#include <vector>

namespace gleam::player::testing {
namespace {

// Builds a span that sets only the face; every other member keeps the value a default-constructed
// TextSpan has, so a range given this format changes only the face.
TextSpan Face(const char* face) {
  TextSpan span;
  span.face = face;
  return span;
}

// "ab" in A, "cd" in B; then a second paragraph "ef" in A, centred.
std::vector<TextParagraph> TwoParagraphs() {
  // Character positions run a=0, b=1, c=2, d=3, the paragraph break=4, e=5, f=6. Each break counts
  // as one character, so the text is 7 long.
  std::vector<TextParagraph> paragraphs(2);
  TextSpan ab = Face("A"), cd = Face("B"), ef = Face("A");
  ab.text = U"ab";
  cd.text = U"cd";
  ef.text = U"ef";
  paragraphs[0].spans = {ab, cd};
  paragraphs[1].spans = {ef};
  // Only the second paragraph sets an alignment. The joining test relies on the first paragraph
  // having none.
  paragraphs[1].align = TextAlign::kCenter;
  return paragraphs;
}

TEST(TextContent, ReplacingTextSplitsAndJoinsParagraphs) {
  struct Case {
    const char* name;
    std::size_t begin, end;
    std::u32string text;
    std::u32string plain;
    std::size_t paragraphs;
  };
  // Traces: at 1, "x" lands inside "ab". At 4, "\r\n", "\n" and "\r" each become one break, giving
  // 3 new breaks plus the old one, so 5 paragraphs. Removing 3..5 drops "d" and the break, leaving
  // one paragraph. A range of 6..99 is cut to 6..7, so only "f" is replaced by "z".
  const Case cases[] = {
      {"insert in a span", 1, 1, U"x", U"axbcd\ref", 2},
      {"line ends of every kind break paragraphs", 4, 4, U"1\r\n2\n3\r", U"abcd1\r2\r3\r\ref", 5},
      {"removing the break joins the paragraphs", 3, 5, U"", U"abcef", 1},
      {"a range past the end is cut to the text", 6, 99, U"z", U"abcd\rez", 2},
  };
  for (const Case& c : cases) {
    auto paragraphs = TwoParagraphs();
    ReplaceText(paragraphs, c.begin, c.end, c.text, Face("N"));
    EXPECT_EQ(PlainTextOf(paragraphs), c.plain) << c.name;
    EXPECT_EQ(paragraphs.size(), c.paragraphs) << c.name;
    // Each break counts as one character, so the length always equals the plain text with its "\r"
    // breaks.
    EXPECT_EQ(TextLength(paragraphs), c.plain.size()) << c.name;
  }
}

TEST(TextContent, InsertedTextTakesItsFormatAndSplitParagraphsKeepSettings) {
  auto paragraphs = TwoParagraphs();
  // Position 6 falls between "e" and "f". The result is "abcd", "ex" and "yf", so x is at 6 and e
  // at 5. The new third paragraph holds the tail of the centred one and keeps its alignment.
  ReplaceText(paragraphs, 6, 6, U"x\ry", Face("N"));  // inside "ef"
  ASSERT_EQ(paragraphs.size(), 3u);
  EXPECT_EQ(paragraphs[2].align, TextAlign::kCenter);
  EXPECT_EQ(FormatOfRange(paragraphs, 6, 7).span.face, "N");
  EXPECT_EQ(FormatOfRange(paragraphs, 5, 6).span.face, "A");
  // Joining keeps the first paragraph's settings.
  ReplaceText(paragraphs, 4, 5, U"", Face("N"));
  EXPECT_FALSE(paragraphs[0].align.has_value());
}

TEST(TextContent, FormattingARangeSplitsSpansAndReadingItKeepsWhatIsShared) {
  auto paragraphs = TwoParagraphs();
  TextSpan bold;
  bold.bold = true;
  TextParagraph right;
  right.align = TextAlign::kRight;
  // The range 1..3 covers "b" and "c", so both "ab" and "cd" split at its edges. Paragraph
  // settings go only to the paragraph the range touches.
  ApplyFormat(paragraphs, 1, 3, bold, right);
  ASSERT_EQ(paragraphs[0].spans.size(), 4u);  // a, b, c, d
  EXPECT_EQ(paragraphs[0].spans[1].text, U"b");
  EXPECT_EQ(paragraphs[0].align, TextAlign::kRight);
  EXPECT_FALSE(paragraphs[1].align == TextAlign::kRight);

  // A member stays set only when every character in the range has the same value. Here b and c are
  // both bold but differ in face.
  const RangeFormat shared = FormatOfRange(paragraphs, 1, 3);
  EXPECT_EQ(shared.span.bold, true);
  EXPECT_FALSE(shared.span.face.has_value());  // A and B
  // The whole text mixes bold with non-bold characters and right alignment with centred, so
  // neither is set.
  const RangeFormat across = FormatOfRange(paragraphs, 0, 7);
  EXPECT_FALSE(across.span.bold.has_value());
  EXPECT_FALSE(across.paragraph.align.has_value());
  // An empty range reads the character before it.
  EXPECT_EQ(FormatOfRange(paragraphs, 4, 4).span.face, "B");
}

TEST(TextContent, AnEmptyTextKeepsTheFormatGivenToIt) {
  std::vector<TextParagraph> paragraphs(1);
  // Even with no characters, the text takes the given format.
  ReplaceText(paragraphs, 0, 0, U"", Face("N"));
  // An empty range over empty text still records the format, and it is read back as M.
  ApplyFormat(paragraphs, 0, 0, Face("M"), {});
  EXPECT_EQ(TextLength(paragraphs), 0u);
  EXPECT_EQ(FormatOfRange(paragraphs, 0, 0).span.face, "M");
}

}  // namespace
}  // namespace gleam::player::testing

// The layout of edit text on an embedded font made to measure: 'a' half an em wide, ' ' a
// quarter, ascent 0.75 em and descent 0.25 em, so that at 20 pixels (400 twips) 'a' is 200
// twips, ' ' 100 and a line 400 twips tall.
#include "player/text_layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "player/movie.h"
#include "tests/support/swf_writer_features.h"

namespace gleam::player::testing {
namespace {

using namespace test_support;

// Parses a movie holding only font 1, so a layout can look up its glyphs by font id.
std::unique_ptr<Movie> MovieWithFont() {
  SwfWriter writer;
  const SwfGlyph a{'a', {{0, -512}, {512, -512}, {512, 0}, {0, 0}}, 512};
  const SwfGlyph space{' ', {}, 256};
  writer.RawTag(75, EncodeDefineFont3(1, "Half", {space, a}, 768, 256)).ShowFrame();
  return Movie::Parse(writer.Build());
}

// A field of the font at 20 pixels whose text area (bounds less the gutters) is `area` twips wide.
EditTextCharacter Field(const std::string& text, double area, bool wrap = false) {
  EditTextCharacter edit;
  // The width adds a gutter on each side, so the text area is exactly `area` twips. A height of
  // 400 twips is 20 pixels, so 'a' is 200 twips wide.
  edit.bounds = {0, static_cast<std::int32_t>(area + 2 * kTextGutter), 0, 4000};
  edit.font_id = 1;
  edit.use_outlines = true;
  edit.height = 400;
  edit.word_wrap = wrap;
  edit.multiline = true;
  edit.text = text;
  return edit;
}

std::vector<std::string> LineTexts(const TextLayout& layout) {
  std::vector<std::string> texts;
  for (const LaidLine& line : layout.lines) {
    std::string t;
    // Narrows each glyph code to a char, which is enough for the ASCII test texts.
    for (const LaidGlyph& g : line.glyphs) t.push_back(static_cast<char>(g.code));
    texts.push_back(t);
  }
  return texts;
}

struct BreakCase {
  const char* name;
  std::string text;
  double area;
  bool wrap;
  std::vector<std::string> lines;
  double text_width, text_height;
};

class TextLayoutBreaks : public ::testing::TestWithParam<BreakCase> {};

TEST_P(TextLayoutBreaks, LinesAndSize) {
  const auto movie = MovieWithFont();
  const BreakCase& c = GetParam();
  const TextLayout layout = LayOutEditText(Field(c.text, c.area, c.wrap), *movie);
  EXPECT_EQ(LineTexts(layout), c.lines);
  EXPECT_DOUBLE_EQ(layout.text_width, c.text_width);
  EXPECT_DOUBLE_EQ(layout.text_height, c.text_height);
}

const BreakCase kBreakCases[] = {
    // Trailing spaces count in the width; without wrapping a line may overflow its area.
    {"OneLineTrailingSpace", "aa a ", 300, false, {"aa a "}, 800, 400},
    {"WrapsAfterTheLastSpace", "aa aa", 500, true, {"aa ", "aa"}, 500, 800},
    {"WordWiderThanTheLineBreaksAnywhere", "aaaa", 500, true, {"aa", "aa"}, 400, 800},
    {"SpacesNeverStartALine", "aa   aa", 500, true, {"aa   ", "aa"}, 700, 800},
    {"ParagraphsAtEveryLineEnd", "a\rb\naa", 1000, false, {"a", "b", "aa"}, 400, 1200},
    {"EmptyTextHasNoSize", "", 1000, false, {""}, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, TextLayoutBreaks, ::testing::ValuesIn(kBreakCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextLayout, LeadingFollowsEveryLineButTheLastOfSeveral) {
  const auto movie = MovieWithFont();
  // A single line still gets its leading: 400+100 = 500.
  EditTextCharacter one = Field("aa", 1000);
  one.leading = 100;
  EXPECT_DOUBLE_EQ(LayOutEditText(one, *movie).text_height, 500);
  // Three lines take 3×400 plus leading after the first two, 2×100, for 1400. The third line's top
  // is 2×(400+100) = 1000.
  EditTextCharacter three = Field("a\ra\ra", 1000);
  three.leading = 100;
  const TextLayout layout = LayOutEditText(three, *movie);
  EXPECT_DOUBLE_EQ(layout.text_height, 1400);
  EXPECT_DOUBLE_EQ(layout.lines[2].top, 1000);
}

TEST(TextLayout, AlignmentMarginsAndIndentPlaceTheLine) {
  const auto movie = MovieWithFont();
  struct Case {
    TextAlign align;
    // With the trailing space left out, "aa " measures 400 in an area of 1000. Right: 1000-400 =
    // 600. Centre: 300. Left with margin 100 and indent 40: 140. Right with a right margin of 200:
    // 1000-200-400 = 400.
    double left, right, indent, x;
  } cases[] = {
      {TextAlign::kLeft, 0, 0, 0, 0},        {TextAlign::kRight, 0, 0, 0, 600},
      {TextAlign::kCenter, 0, 0, 0, 300},    {TextAlign::kLeft, 100, 0, 40, 140},
      {TextAlign::kRight, 100, 200, 0, 400},
  };
  for (const Case& c : cases) {
    EditTextCharacter edit = Field("aa ", 1000);  // the trailing space does not move the line
    edit.align = c.align;
    edit.left_margin = c.left;
    edit.right_margin = c.right;
    edit.indent = c.indent;
    EXPECT_DOUBLE_EQ(LayOutEditText(edit, *movie).lines[0].x, c.x) << static_cast<int>(c.align);
  }
}

TEST(TextLayout, CharacterIndexesCountParagraphBreaks) {
  const auto movie = MovieWithFont();
  // The lines are "aa", then the wrapped "aa " and "aa". The break at index 2 counts, so the
  // second line starts at 3 and the third at 6 ("aa " is 3 long). The total length is 2+1+5 = 8.
  const TextLayout layout = LayOutEditText(Field("aa\raa aa", 500, true), *movie);
  ASSERT_EQ(layout.lines.size(), 3u);
  EXPECT_EQ(layout.lines[1].first_index, 3u);
  EXPECT_EQ(layout.lines[2].first_index, 6u);
  EXPECT_EQ(layout.length, 8u);
}

TEST(TextLayout, ScrollShowsWholeLines) {
  const auto movie = MovieWithFont();
  const TextLayout layout = LayOutEditText(Field("a\ra\ra\ra\ra", 1000), *movie);  // 5 lines of 400
  EXPECT_EQ(layout.BottomScroll(1, 1000), 2);
  EXPECT_EQ(layout.BottomScroll(4, 1000), 5);
  EXPECT_EQ(layout.BottomScroll(1, 100), 1);  // a line taller than the area still shows
  EXPECT_EQ(layout.MaxScroll(1000), 4);
  EXPECT_EQ(layout.MaxScroll(4000), 1);
}

TEST(TextLayout, MissingGlyphsTakeNoRoomAndDeviceTextIsStable) {
  const auto movie = MovieWithFont();
  // '?' has no glyph and adds no width, leaving 200+200.
  EXPECT_DOUBLE_EQ(LayOutEditText(Field("a?a", 1000), *movie).text_width, 400);
  EditTextCharacter device = Field("ab", 1000);
  // Without outlines, the text is measured with a device font. Only a positive width and
  // repeatable results are checked.
  device.use_outlines = false;
  const TextLayout first = LayOutEditText(device, *movie);
  const TextLayout second = LayOutEditText(device, *movie);
  EXPECT_GT(first.text_width, 0);
  EXPECT_EQ(first.text_width, second.text_width);
  EXPECT_EQ(first.text_height, second.text_height);
}

TEST(HtmlTextWriting, ParagraphsCarryTheirWholeFormat) {
  TextSpan defaults;
  defaults.face = "Times New Roman";
  defaults.size = 240;
  defaults.colour = Rgba{0, 0, 0, 255};
  defaults.bold = defaults.italic = defaults.underline = defaults.kerning = false;
  defaults.letter_spacing = 0;
  TextParagraph paragraph;
  paragraph.align = TextAlign::kLeft;
  paragraph.leading = 40;
  // The size of 240 twips is written as SIZE 12, and the leading of 40 as LEADING 2. The text
  // after </p> forms a second paragraph with the default alignment. Its inner FONT writes only the
  // face and size that differ from the default.
  const std::string html = WriteHtmlText(
      ParseHtmlText("<p align='center'>a <b>b</b> &amp;</p>x<font face='Mono' size='14'>y</font>"), defaults,
      paragraph);
  EXPECT_EQ(html,
            "<TEXTFORMAT LEADING=\"2\"><P ALIGN=\"CENTER\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" "
            "COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">a <B>b</B> &amp;</FONT></P></TEXTFORMAT>"
            "<TEXTFORMAT LEADING=\"2\"><P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" "
            "COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">x<FONT FACE=\"Mono\" SIZE=\"14\">y</FONT>"
            "</FONT></P></TEXTFORMAT>");
}

TEST(HtmlTextWriting, FontChangesNestUntilASpanMatchesAnOpenLevel) {
  TextSpan defaults;
  defaults.face = "Serif";
  defaults.size = 240;
  defaults.colour = Rgba{0, 0, 0, 255};
  defaults.bold = defaults.italic = defaults.underline = defaults.kerning = false;
  defaults.letter_spacing = 0;
  TextParagraph paragraph;
  paragraph.align = TextAlign::kLeft;
  // "b" opens FACE Sans, and "c" nests SIZE 14 inside it. "d" returns to Serif but keeps size 14,
  // matching no open level, so it nests again. "e" matches the outermost level, so all three inner
  // FONT tags close before it.
  const std::string html = WriteHtmlText(
      ParseHtmlText("a<font face='Sans'>b<font size='14'>c<font face='Serif'>d</font></font></font>e"),
      defaults, paragraph);
  EXPECT_EQ(
      html,
      "<P ALIGN=\"LEFT\"><FONT FACE=\"Serif\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"0\" "
      "KERNING=\"0\">a<FONT FACE=\"Sans\">b<FONT SIZE=\"14\">c<FONT FACE=\"Serif\">d</FONT></FONT></FONT>e"
      "</FONT></P>");
}

TEST(HtmlTextReading, KerningAndTheBreakAClosingParagraphLeaves) {
  const auto single = ParseHtmlText("<p><font kerning='1'>a</font></p>");
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].spans[0].kerning, true);
  // Only a multiline field keeps the empty paragraph after the last </p>.
  EXPECT_EQ(ParseHtmlText("<p>a</p>", false, true).size(), 2u);
}

TEST(HtmlTextWriting, CondensedWhiteSpaceIsOneSpaceAndBreaksNothing) {
  // The second argument condenses white space. The run " \n\t " becomes one space, and only <br>
  // splits paragraphs.
  const auto paragraphs = ParseHtmlText("a \n\t b<br>c", true);
  ASSERT_EQ(paragraphs.size(), 2u);
  EXPECT_EQ(paragraphs[0].spans[0].text, U"a b");
}

}  // namespace
}  // namespace gleam::player::testing

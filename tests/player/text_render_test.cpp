// Static text with embedded glyphs, edit text with embedded and device fonts, and the HTML
// subset of edit texts.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include "player/html_text.h"
#include "player/render/text_painter.h"
#include "tests/support/swf_writer_features.h"
#include "tests/player/gui_environment.h"
#include "tests/player/player_fixtures.h"

namespace gleam::player::testing {
namespace {

const auto* const kGuiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

TEST(HtmlText, ParagraphsColoursAndEntities) {
  const auto paragraphs =
      ParseHtmlText("<p align=\"center\"><font color=\"#FF0000\">A&amp;B</font></p><p>x<br>y &lt;z&gt;</p>");
  ASSERT_EQ(paragraphs.size(), 3u);
  ASSERT_EQ(paragraphs[0].spans.size(), 1u);
  EXPECT_EQ(paragraphs[0].spans[0].text, U"A&B");
  EXPECT_EQ(paragraphs[0].align, TextAlign::kCenter);
  EXPECT_EQ(paragraphs[0].spans[0].colour, (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(paragraphs[1].spans[0].text, U"x");
  EXPECT_EQ(paragraphs[2].spans[0].text, U"y <z>");
  EXPECT_FALSE(paragraphs[2].spans[0].colour.has_value());
}

TEST(HtmlText, PlainTextSplitsAtEveryLineEnd) {
  const auto paragraphs = ParsePlainText("a\r\nb\rc\nd\xE9");
  ASSERT_EQ(paragraphs.size(), 4u);
  EXPECT_EQ(paragraphs[3].spans[0].text, U"d\u00E9");  // a stray Latin-1 byte stays a character
}

}  // namespace
}  // namespace gleam::player::testing

namespace gleam::player::testing {
namespace {

using namespace test_support;

// Counts the pixels of `frame` within `box` (x0, y0, x1, y1) that are close to `colour`.
int CountNear(const imaging::Bitmap& frame, int x0, int y0, int x1, int y1, imaging::Rgb colour) {
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const imaging::Rgb p = frame.pixel(x, y);
      count += std::abs(p.r - colour.r) < 40 && std::abs(p.g - colour.g) < 40 && std::abs(p.b - colour.b) < 40;
    }
  return count;
}

TEST(EditText, DeviceFontHtmlColoursAndLines) {
  SwfEditText edit;
  edit.font_class = "_sans";
  edit.height = 600;  // 30 px
  edit.xmin = 0;
  edit.xmax = 2000;
  edit.ymin = 0;
  edit.ymax = 2000;
  edit.multiline = true;
  edit.html = true;
  edit.text = "<p><font color=\"#FF0000\">HHH</font></p><p><font color=\"#0000FF\">HHH</font></p>";
  SwfWriter writer;
  writer.RawTag(37, EncodeDefineEditText(1, edit)).PlaceObject2(SwfPlace::New(1, 1)).ShowFrame();
  const auto frame = RenderFirstFrame(writer);
  // First line (about y 2..36) red, second line below it blue, nothing right of the text.
  EXPECT_GT(CountNear(frame, 0, 0, 100, 36, {255, 0, 0}), 60);
  EXPECT_EQ(CountNear(frame, 0, 0, 100, 36, {0, 0, 255}), 0);
  EXPECT_GT(CountNear(frame, 0, 36, 100, 75, {0, 0, 255}), 60);
  EXPECT_EQ(CountNear(frame, 80, 0, 100, 100, {255, 0, 0}), 0);
}

// The lowest row of `frame` holding a dark pixel, -1 when there is none.
int LowestDarkRow(const imaging::Bitmap& frame) {
  for (int y = frame.height() - 1; y >= 0; --y)
    for (int x = 0; x < frame.width(); ++x)
      if (frame.pixel(x, y).g < 128) return y;
  return -1;
}

TEST(EditText, DeviceFontFirstBaselineSitsOneAscentBelowTheGutter) {
  SwfEditText edit;
  edit.font_class = "_sans";
  edit.height = 580;  // 29 px
  edit.xmin = -40;
  edit.xmax = 1000;
  edit.ymin = -40;  // the text starts at the gutter: y 0
  edit.ymax = 1400;
  edit.leading = 40;
  edit.text = "H";
  SwfWriter writer;
  writer.RawTag(37, EncodeDefineEditText(1, edit)).PlaceObject2(SwfPlace::New(1, 1)).ShowFrame();
  const auto frame = RenderFirstFrame(writer);
  const double ascent = QFontMetricsF(TextPainter::DeviceFont("_sans", 29.0, false, false)).ascent();
  // "H" stands on the baseline: its last row is the one just above it.
  EXPECT_NEAR(LowestDarkRow(frame), ascent - 0.5, 1.0);
}

TEST(EditText, SansDeviceFontIsNotoSansWhereInstalled) {
  if (!QFontDatabase::hasFamily("Noto Sans")) GTEST_SKIP() << "Noto Sans is not installed";
  const QFont font = TextPainter::DeviceFont("_sans", 29.0, false, false);
  EXPECT_EQ(QFontInfo(font).family(), "Noto Sans");
  // Its ascent puts a 29 px line's baseline 31 px below the gutter.
  EXPECT_NEAR(QFontMetricsF(font).ascent(), 31.0, 0.5);
}

TEST(EditText, WordWrapBreaksAtSpaces) {
  SwfEditText edit;
  edit.font_id = 1;
  edit.use_outlines = true;
  edit.height = 200;  // 10 px glyphs
  edit.xmin = 0;
  edit.xmax = 1000;  // 50 px: room for "AA A" but not "AA AA"
  edit.ymin = 0;
  edit.ymax = 2000;
  edit.word_wrap = edit.multiline = true;
  edit.colour = kBlack;
  edit.text = "AA AA";
  SwfWriter writer;
  const SwfGlyph block{'A', {{0, -1024}, {1024, -1024}, {1024, 0}, {0, 0}}, 1024};
  const SwfGlyph space{' ', {}, 1024};
  writer.RawTag(75, EncodeDefineFont3(1, "Block", {block, space}, 1024, 0))
      .RawTag(37, EncodeDefineEditText(2, edit))
      .PlaceObject2(SwfPlace::New(1, 2))
      .ShowFrame();
  const auto frame = RenderFirstFrame(writer);
  EXPECT_TRUE(ColourNear(frame, 7, 7, {0, 0, 0}));          // line 1, first glyph (x 2..12, y 2..12)
  EXPECT_TRUE(ColourNear(frame, 37, 7, {255, 255, 255}));   // "AA" moved down: nothing after the space
  EXPECT_TRUE(ColourNear(frame, 7, 17, {0, 0, 0}));         // line 2 (y 12..22)
  EXPECT_TRUE(ColourNear(frame, 17, 17, {0, 0, 0}));
}

}  // namespace
}  // namespace gleam::player::testing

// Static text with embedded glyphs, edit text with embedded and device fonts, and the HTML
// subset of edit texts.
#include <gtest/gtest.h>

#include "player/html_text.h"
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

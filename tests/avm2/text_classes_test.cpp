// TextField and TextFormat on assembled scripts, without a player: formats by range, the
// HTML Flash writes back, lines and scrolling over the stand-in device font (at 12 pixels a
// character is 6 pixels wide, a space 3, a line 13.2 tall).
#include <gtest/gtest.h>

#include "player/avm2/opcodes.h"
#include "tests/avm2/avm2_test_util.h"

namespace gleam::avm2 {
namespace {

using W = test_support::CodeWriter;

// A TextField built with no constructor arguments, left on the stack.
W& Field(W& c) {
  return New(
      c, "flash.text::TextField", [](W&) {}, 0);
}

// Leaves a new field whose `property` is `value` on the stack.
W& FieldWith(W& c, const char* property, const std::string& value) {
  // dup keeps the field on the stack after SetProperty consumes one copy.
  Field(c).Op(kDup).PushString(value).SetProperty(property);
  return c;
}

// Sets bold on [begin, end) of the field on the stack, which stays there.
W& Embolden(W& c, int begin, int end) {
  // This dup keeps the field for the caller. The TextFormat is duplicated so it outlives setting
  // bold, and it becomes setTextFormat's first argument, followed by begin and end.
  c.Op(kDup);
  New(
      c, "flash.text::TextFormat", [](W&) {}, 0)
      .Op(kDup)
      .Op(kPushTrue)
      .SetProperty("bold");
  return c.PushInt(begin).PushInt(end).CallPropVoid("setTextFormat", 3);
}

// Consumes the field and leaves the bold value of getTextFormat(begin, end).
W& BoldOf(W& c, int begin, int end) {
  return c.PushInt(begin).PushInt(end).CallProperty("getTextFormat", 2).GetProperty("bold");
}

TEST(TextClasses, FormatsAndTheHtmlFlashWritesBack) {
  ExpectValues({
      {"a new field's default format",
       [](W& c) { Field(c).GetProperty("defaultTextFormat").GetProperty("font"); }, "Times New Roman"},
      {"htmlText gives every setting of the text",
       [](W& c) { FieldWith(c, "htmlText", "<b>x</b>y").GetProperty("htmlText"); },
       "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"0\" "
       "KERNING=\"0\"><B>x</B>y</FONT></P>"},
      {"a line feed in the text reads back as CR",
       [](W& c) {
         // A line feed was written, but charCodeAt(1) reads back 13, the code of CR.
         FieldWith(c, "text", "a\nb").GetProperty("text").PushInt(1).CallProperty("charCodeAt", 1);
       },
       "13"},
      {"a range's format has the formatted value",
       [](W& c) { BoldOf(Embolden(FieldWith(c, "text", "ab"), 0, 1), 0, 1); }, "true"},
      {"and null where the range's characters differ",
       [](W& c) { BoldOf(Embolden(FieldWith(c, "text", "ab"), 0, 1), 0, 2); }, "null"},
      {"appended text continues the last character's format",
       [](W& c) {
         BoldOf(FieldWith(c, "htmlText", "<b>x</b>").Op(kDup).PushString("y").CallPropVoid("appendText", 1),
                1, 2);
       },
       "true"},
      {"replaced text takes the default format",
       [](W& c) {
         // replaceText(1, 2, "z") turns xy into xz, and BoldOf reads the replaced character at [1,
         // 2).
         FieldWith(c, "htmlText", "<b>xy</b>")
             .Op(kDup)
             .PushInt(1)
             .PushInt(2)
             .PushString("z")
             .CallPropVoid("replaceText", 3);
         BoldOf(c, 1, 2);
       },
       "false"},
      {"setting the text it has keeps its formats",
       [](W& c) {
         // Assigning the same text x leaves the bold run in place.
         BoldOf(FieldWith(c, "htmlText", "<b>x</b>").Op(kDup).PushString("x").SetProperty("text"), 0, 1);
       },
       "true"},
      {"a multiline field keeps the break of a closing paragraph",
       [](W& c) {
         Field(c)
             .Op(kDup)
             .Op(kPushTrue)
             .SetProperty("multiline")
             .Op(kDup)
             .PushString("<p>x</p>")
             .SetProperty("htmlText");
         // The length of 2 counts x plus the break the closing paragraph leaves.
         c.GetProperty("length");
       },
       "2"},
      {"a font name is cut to 64 characters",
       [](W& c) {
         // A 70-character font name is passed as the one argument and stored as 64.
         New(
             c, "flash.text::TextFormat", [](W& a) { a.PushString(std::string(70, 'f')); }, 1);
         c.GetProperty("font").GetProperty("length");
       },
       "64"},
  });
}

TEST(TextClasses, LinesScrollingAndSize) {
  ExpectValues({
      {"wrapped lines",
       [](W& c) {
         Field(c)
             .Op(kDup)
             .Op(kPushTrue)
             .SetProperty("wordWrap")
             .Op(kDup)
             .PushString("aaaa bbbb cccc dddd")
             .SetProperty("text");
         // swap brings the field above numLines for getLineText(1). Adding the count 2 to the
         // second line dddd gives 2dddd.
         c.Op(kDup).GetProperty("numLines").Op(kSwap).PushInt(1).CallProperty("getLineText", 1).Op(kAdd);
       },
       "2dddd"},
      {"a character's box",
       [](W& c) { FieldWith(c, "text", "ab").PushInt(1).CallProperty("getCharBoundaries", 1); },
       "(x=8, y=2, w=6, h=13.2)"},
      {"a negative horizontal scroll counts by its magnitude",
       [](W& c) {
         // scrollH set to -15 on a 30-character line reads back as 15.
         FieldWith(c, "text", std::string(30, 'x'))
             .Op(kDup)
             .PushInt(-15)
             .SetProperty("scrollH")
             .GetProperty("scrollH");
       },
       "15"},
      {"an auto-sized field fits its text",
       [](W& c) {
         // At 6 pixels a character abc is 18 wide, and the fitted width of 22 adds 4 pixels around
         // it.
         FieldWith(c, "text", "abc").Op(kDup).PushString("left").SetProperty("autoSize").GetProperty("width");
       },
       "22"},
      {"width sets the bounds",
       [](W& c) { Field(c).Op(kDup).PushInt(40).SetProperty("width").GetProperty("width"); }, "40"},
      {"an unknown grid fit is none",
       [](W& c) { FieldWith(c, "gridFitType", "sharp").GetProperty("gridFitType"); }, "none"},
      {"sharpness stays within 400",
       [](W& c) { Field(c).Op(kDup).PushInt(900).SetProperty("sharpness").GetProperty("sharpness"); }, "400"},
  });
}

}  // namespace
}  // namespace gleam::avm2

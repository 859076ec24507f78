// Text fields as ActionScript 1/2 objects: measurement, auto-size, scrolling, the HTML Flash
// writes back, and the focus and selection scripts give. The fields use an embedded font
// made to measure ("Half": 'a' half an em wide, ' ' a quarter, ascent 0.75 em, descent 0.25
// em), so that at 20 pixels 'a' is 10 pixels wide and a line 20 pixels tall.
#include <string>
#include <vector>

#include "tests/player/action_calls.h"
#include "tests/player/player_fixtures.h"
#include "tests/support/action_assembler.h"
#include "tests/support/swf_writer_features.h"

namespace gleam::player::testing {
namespace {

using test_support::ActionAssembler;
using test_support::Op;
using test_support::PushValue;

// Builds a one-frame movie whose font tag comes before the script tag, so font id 1 ("Half")
// exists when the script runs. Returns the script's traces in order.
std::vector<std::string> TracesOfScript(const ActionAssembler& script) {
  SwfWriter writer(200, 200, 24.0, 8);
  // The glyph is a square outline 512 units on a side, with an advance of 512. The space has no
  // outline and an advance of 256, matching the measures in the opening comment.
  const test_support::SwfGlyph a{'a', {{0, -512}, {512, -512}, {512, 0}, {0, 0}}, 512};
  const test_support::SwfGlyph space{' ', {}, 256};
  writer.RawTag(75, test_support::EncodeDefineFont3(1, "Half", {space, a}, 768, 256))
      .RawTag(12, script.Build())
      .ShowFrame();
  return TracesOf(writer);
}

// object.method(variable), leaving the result on the stack.
ActionAssembler& CallWith(ActionAssembler& a, const std::string& object, const std::string& method,
                          const std::string& variable) {
  // Pushes the argument, then the argument count, the resolved object and the method name. This is
  // the stack order CallMethod pops in reverse.
  a.Push({variable}).Do(Op::kGetVariable);
  return a.Push({1, object}).Do(Op::kGetVariable).Push({method}).Do(Op::kCallMethod);
}

// _root.createTextField("t", 1, x, y, width, height) set in "Half" at 20 pixels, embedded.
ActionAssembler& HalfField(ActionAssembler& a, double x, double y, double width, double height) {
  // The call's result is popped so that it does not linger on the stack under later steps.
  Call(a, "_root", "createTextField", {"t", 1, x, y, width, height}).Do(Op::kPop);
  a.SetVariable("t.embedFonts", true);
  // NewObject pops "TextFormat", the count 2, then "Half" as the first argument and 20 as the
  // second. SetVariable then stores the new object in "tf".
  a.Push({"tf", 20, "Half", 2, "TextFormat"}).Do(Op::kNewObject).Do(Op::kSetVariable);
  // setNewTextFormat formats only text set afterwards, so every case sets t.text after calling
  // HalfField.
  CallWith(a, "t", "setNewTextFormat", "tf").Do(Op::kPop);
  return a;
}

struct ScriptCase {
  const char* name;
  // A plain function pointer: each case's captureless lambda converts to it and builds a fresh
  // assembler per run.
  ActionAssembler (*script)();
  std::vector<std::string> expected;
};

class TextFieldScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(TextFieldScript, Traces) {
  EXPECT_EQ(TracesOfScript(GetParam().script()), GetParam().expected);
}

// AutoSize trace: "aa " is 10+10+5 = 25 wide and 20 tall, and the field adds 4 for gutters, giving
// 29 by 24. "right" keeps the right edge at 10+1 = 11, so x = 11-29 = -18. "center" keeps the
// centre at -18+14.5 = -3.5. With "aaaa", the width is 40+4 = 44, so x = -3.5-22 = -25.5. Setting
// autoSize to true reads back as "left".
const ScriptCase kCases[] = {
    {"AutoSizeKeepsTheNamedEdge",
     [] {
       ActionAssembler a;
       HalfField(a, 10, 0, 1, 1);
       a.SetVariable("t.autoSize", "right").SetVariable("t.text", "aa ");
       a.TraceVariable("t.textWidth").TraceVariable("t.textHeight");
       a.TraceVariable("t._x").TraceVariable("t._width").TraceVariable("t._height");
       a.SetVariable("t.autoSize", "center").SetVariable("t.text", "aaaa");
       a.TraceVariable("t._x").TraceVariable("t._width").TraceVariable("t.autoSize");
       a.SetVariable("t.autoSize", true).TraceVariable("t.autoSize");
       return a;
     },
     {"25", "20", "-18", "29", "24", "-25.5", "44", "center", "left"}},
    {"EmptyTextHasNoSize",
     [] {
       ActionAssembler a;
       HalfField(a, 0, 0, 1, 1);
       // With no text, only the 4 pixels of gutter remain in each direction.
       a.SetVariable("t.autoSize", "left").SetVariable("t.text", "");
       a.TraceVariable("t.textWidth").TraceVariable("t._width").TraceVariable("t._height");
       return a;
     },
     {"0", "4", "4"}},
    {"ScrollStaysWithinTheText",
     [] {
       ActionAssembler a;
       HalfField(a, 0, 0, 100, 44);  // room for two lines
       a.SetVariable("t.multiline", true).SetVariable("t.text", "a\ra\ra\ra\ra");
       a.TraceVariable("t.maxscroll").TraceVariable("t.bottomScroll");
       a.SetVariable("t.scroll", 10).TraceVariable("t.scroll").TraceVariable("t.bottomScroll");
       a.SetVariable("t.scroll", -3).TraceVariable("t.scroll");
       return a;
     },
     {"4", "2", "4", "5", "1"}},
    {"HtmlComesBackAsFlashWritesIt",
     [] {
       ActionAssembler a;
       HalfField(a, 0, 0, 100, 40);
       // The <br> becomes a paragraph break, so htmlText returns two P elements, each carrying the
       // full font format.
       a.SetVariable("t.html", true).SetVariable("t.htmlText", "<b>a</b>&amp;<br>a");
       a.TraceVariable("t.htmlText").TraceVariable("t.text");
       return a;
     },
     {"<P ALIGN=\"LEFT\"><FONT FACE=\"Half\" SIZE=\"20\" COLOR=\"#000000\" LETTERSPACING=\"0\" "
      "KERNING=\"0\"><B>a</B>&amp;</FONT></P><P ALIGN=\"LEFT\"><FONT FACE=\"Half\" SIZE=\"20\" "
      "COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">a</FONT></P>",
      "a&\na"}},  // trace shows the paragraph break as a line end
    {"FocusSelectsTheWholeTextAndReplaceSelFollowsTheCaret",
     [] {
       ActionAssembler a;
       HalfField(a, 0, 0, 100, 40);
       a.SetVariable("t.text", "abcd");
       // With no focus, the caret is at 0, so "|" goes before "abcd". Taking focus selects all 5
       // characters, which is why getEndIndex traces 5. replaceSel("xy") then replaces the whole
       // selection and leaves the caret at 2, which the next replaceSel uses after the text is
       // reset.
       Call(a, "t", "replaceSel", {"|"}).Do(Op::kPop);  // the caret rests at the start
       a.TraceVariable("t.text");
       CallWith(a, "Selection", "setFocus", "t").Do(Op::kTrace);
       Call(a, "Selection", "getFocus").Do(Op::kTrace);
       Call(a, "Selection", "getEndIndex").Do(Op::kTrace);
       Call(a, "t", "replaceSel", {"xy"}).Do(Op::kPop);
       a.SetVariable("t.text", "abcd");  // the caret stays where it was
       Call(a, "t", "replaceSel", {"|"}).Do(Op::kPop);
       a.TraceVariable("t.text");
       // setFocus(false) returns false. setFocus(null) returns true and clears the focus, so
       // getFocus is null and getBeginIndex is -1.
       Call(a, "Selection", "setFocus", {false}).Do(Op::kTrace);
       Call(a, "Selection", "setFocus", {PushValue::Null()}).Do(Op::kTrace);
       Call(a, "Selection", "getFocus").Do(Op::kTrace);
       Call(a, "Selection", "getBeginIndex").Do(Op::kTrace);
       return a;
     },
     {"|abcd", "true", "_level0.t", "5", "ab|cd", "false", "true", "null", "-1"}},
    {"TextFormatCutsFontNamesClearsDisplayToBlockAndMeasuresText",
     [] {
       ActionAssembler a;
       a.Push({"tf", 0, "TextFormat"}).Do(Op::kNewObject).Do(Op::kSetVariable);
       // A 70-character font name is cut to 64 characters.
       a.SetVariable("tf.font", std::string(70, 'f'));
       a.Push({"tf.font"}).Do(Op::kGetVariable).Push({"length"}).Do(Op::kGetMember).Do(Op::kTrace);
       a.SetVariable("tf.display", "inline").SetVariable("tf.display", PushValue::Null());
       a.TraceVariable("tf.display");
       // A width wraps the text within it; without one the field is the text and its gutters.
       a.Push({"wrapped"});
       Call(a, "tf", "getTextExtent", {"aaaa aaaa", 30}).Do(Op::kSetVariable);
       a.TraceVariable("wrapped.textFieldWidth");
       a.Push({"free"});
       Call(a, "tf", "getTextExtent", {"aaaa aaaa"}).Do(Op::kSetVariable);
       // Without a width, textFieldWidth exceeds the text width by the 4 pixels of gutter.
       // Wrapping at 30 pixels puts the text on more lines, so the wrapped height is greater.
       a.Push({"free.textFieldWidth"}).Do(Op::kGetVariable).Push({"free.width"}).Do(Op::kGetVariable);
       a.Do(Op::kSubtract).Do(Op::kTrace);
       a.Push({"wrapped.height"}).Do(Op::kGetVariable).Push({"free.height"}).Do(Op::kGetVariable);
       a.Do(Op::kGreater).Do(Op::kTrace);
       return a;
     },
     {"64", "block", "30", "4", "true"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, TextFieldScript, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gleam::player::testing

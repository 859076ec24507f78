// ActionScript 3 movies play with their scripts through the player: the document class on
// the root, its named timeline child, frame scripts, and a go-to that moves the real timeline.
#include <gtest/gtest.h>

#include "player/render/movie_player.h"
#include "tests/player/player_fixtures.h"
#include "tests/support/abc_assembler.h"
#include "tests/support/swf_writer.h"

namespace gleam::player::testing {
namespace {

using test_support::AbcAssembler;
using test_support::CodeWriter;
using test_support::ScopedMethod;

// One-byte opcodes the code writers emit raw through Op, OpU30 and OpU30U30, named so the bodies
// below read as instructions.
constexpr std::uint8_t kGetLocal0 = 0xD0, kConstructSuper = 0x49, kCallPropVoid = 0x4F, kGetLex = 0x60,
                       kNewClass = 0x58, kInitProperty = 0x68, kGetScopeObject = 0x65, kDup = 0x2A,
                       kSwap = 0x2B;

// class Doc extends MovieClip {
//   function Doc() { super(); addFrameScript(0, f1, 1, f2); trace(kid.name) }
//   function f1() { trace(currentFrame) }
//   function f2() { trace(currentFrame); gotoAndStop(1) }
// }
std::vector<std::uint8_t> DocumentAbc() {
  AbcAssembler abc;
  const std::uint32_t doc = abc.PublicName("Doc");
  const std::uint32_t clip = abc.QName(abc.PackageNamespace("flash.display"), "MovieClip");
  CodeWriter ctor(abc);
  ctor.Op(kGetLocal0).OpU30(kConstructSuper, 0);
  // Stacks this, then 0 and f1, then 1 and f2, giving addFrameScript four arguments that pair
  // frame 0 with f1 and frame 1 with f2.
  ctor.Op(kGetLocal0).PushInt(0).Op(kGetLocal0).GetProperty("f1");
  ctor.PushInt(1).Op(kGetLocal0).GetProperty("f2");
  ctor.OpU30U30(kCallPropVoid, abc.PublicName("addFrameScript"), 4);
  // kid is the child DocumentMovie places by name on the root's first frame, so its name is
  // readable from the constructor.
  ctor.Op(kGetLocal0).GetProperty("kid").GetProperty("name").Trace();
  CodeWriter f1(abc);
  f1.Op(kGetLocal0).GetProperty("currentFrame").Trace();
  CodeWriter f2(abc);
  f2.Op(kGetLocal0).GetProperty("currentFrame").Trace();
  // gotoAndStop takes the 1-based frame 1, pushed after this, as its one argument.
  f2.Op(kGetLocal0).PushInt(1).OpU30U30(kCallPropVoid, abc.PublicName("gotoAndStop"), 1);
  CodeWriter empty(abc);
  const std::uint32_t iinit = ScopedMethod(abc, ctor), m1 = ScopedMethod(abc, f1), m2 = ScopedMethod(abc, f2);
  const std::uint32_t klass =
      abc.Class(doc, clip, iinit, ScopedMethod(abc, empty),
                {{abc.PublicName("f1"), 1, 0, 0, m1}, {abc.PublicName("f2"), 1, 0, 0, m2}}, {}, 0);
  CodeWriter script(abc);
  // Reads the MovieClip base with getlex, builds the class object from it with newclass and stores
  // it as Doc on scope object 0; the other two documents end the same way.
  script.Op(kGetScopeObject).U8(0).OpU30(kGetLex, clip).OpU30(kNewClass, klass).OpU30(kInitProperty, doc);
  abc.Script(ScopedMethod(abc, script), {{doc, 4, 1, 0, klass}});
  return abc.Bytes();
}

std::vector<std::uint8_t> DocumentMovie() {
  test_support::SwfWriter swf(100, 100, 24.0, 10);
  // The attributes tag, then the ABC code, then the symbol-class entry binding symbol 0, the root
  // timeline, to Doc.
  swf.RawTag(69, test_support::ActionScript3Attributes());
  swf.DefineSprite(1, test_support::SpriteWriter().ShowFrame());
  swf.RawTag(82, test_support::DoAbcBody(DocumentAbc()));
  swf.RawTag(76, test_support::SymbolClassBody({{0, "Doc"}}));
  // The single-frame sprite defined above goes on the root's first frame under the instance name
  // kid.
  swf.PlaceObject2(test_support::SwfPlace::New(1, 1).Name("kid"));
  // Two frames, so the root has a frame 2 for f2 to run on.
  swf.ShowFrame().ShowFrame();
  return swf.Build();
}

// Loads `movie` into `player` with its trace output collected in `output`.
void LoadTraced(MoviePlayer& player, std::vector<std::uint8_t> movie, std::string& output) {
  ScriptEnvironment environment;
  environment.clock_start_ms = 0;
  // Each trace line is appended with a newline; the lambda holds output by reference, so output
  // must outlive any script the player runs.
  environment.trace = [&output](std::string_view line) {
    output.append(line);
    output.push_back('\n');
  };
  // The environment is set before loading because the constructor and frame 1's script already
  // trace during LoadFromMemory.
  player.SetScriptEnvironment(environment);
  player.LoadFromMemory(std::move(movie));
}

TEST(ActionScript3Movie, PlaysItsScriptsThroughThePlayer) {
  std::string output;
  MoviePlayer player;
  LoadTraced(player, DocumentMovie(), output);
  // The constructor traces kid, then frame 1's script traces currentFrame, 1.
  EXPECT_EQ(output, "kid\n1\n");
  player.Tick();
  // Frame 2's script sends the timeline back to frame 1, whose script runs again at once.
  EXPECT_EQ(output, "kid\n1\n2\n1\n");
  // CurrentFrame() counts from 0 while currentFrame in script counts from 1, so 0 here is frame 1.
  EXPECT_EQ(player.CurrentFrame(), 0);
  player.Tick();  // held by gotoAndStop
  EXPECT_EQ(output, "kid\n1\n2\n1\n");
  EXPECT_EQ(player.CurrentFrame(), 0);
}

// class Doc extends MovieClip { function Doc() {
//   var s = new Shape(); s.graphics.beginFill(0xFF0000); s.graphics.drawRect(10, 10, 40, 40);
//   s.graphics.endFill(); s.x = 20; addChild(s); trace(s.width);
//   var t = new Sprite(); t.graphics.beginFill(0x0000FF); t.graphics.drawRect(0, 0, 10, 10);
//   t.y = 70; addChild(t); removeChild(t); trace(numChildren) } }
std::vector<std::uint8_t> DrawingDocumentAbc() {
  AbcAssembler abc;
  const std::uint32_t doc = abc.PublicName("Doc");
  const std::uint32_t clip = abc.QName(abc.PackageNamespace("flash.display"), "MovieClip");
  CodeWriter ctor(abc);
  ctor.Op(kGetLocal0).OpU30(kConstructSuper, 0);
  // Constructs the class and leaves it on the stack: dup keeps the object under its graphics, and
  // a dup before beginFill and drawRect keeps graphics for the next call, so endFill consumes the
  // last copy.
  const auto filled_square = [&](const char* klass, std::int32_t colour, std::int32_t at, std::int32_t size) {
    ctor.GetLex(klass).Construct(0).Op(kDup).GetProperty("graphics").Op(kDup).PushInt(colour);
    ctor.OpU30U30(kCallPropVoid, abc.PublicName("beginFill"), 1).Op(kDup);
    ctor.PushInt(at).PushInt(at).PushInt(size).PushInt(size);
    ctor.OpU30U30(kCallPropVoid, abc.PublicName("drawRect"), 4);
    ctor.OpU30U30(kCallPropVoid, abc.PublicName("endFill"), 0);
  };
  filled_square("flash.display::Shape", 0xFF0000, 10, 40);
  // With s on the stack, x becomes 20 on a copy, then this and swap order [s this s] for addChild,
  // leaving s to read width from; moving it does not change the 40.
  ctor.Op(kDup).PushInt(20).SetProperty("x").Op(kDup).Op(kGetLocal0).Op(kSwap);
  ctor.OpU30U30(kCallPropVoid, abc.PublicName("addChild"), 1).GetProperty("width").Trace();
  filled_square("flash.display::Sprite", 0x0000FF, 0, 10);
  ctor.Op(kDup).PushInt(70).SetProperty("y").Op(kDup).Op(kGetLocal0).Op(kSwap);
  // After addChild the sprite is still on the stack, so this and swap give removeChild its
  // argument, leaving one child.
  ctor.OpU30U30(kCallPropVoid, abc.PublicName("addChild"), 1).Op(kGetLocal0).Op(kSwap);
  ctor.OpU30U30(kCallPropVoid, abc.PublicName("removeChild"), 1);
  ctor.Op(kGetLocal0).GetProperty("numChildren").Trace();
  CodeWriter empty(abc);
  const std::uint32_t klass =
      abc.Class(doc, clip, ScopedMethod(abc, ctor), ScopedMethod(abc, empty), {}, {}, 0);
  CodeWriter script(abc);
  script.Op(kGetScopeObject).U8(0).OpU30(kGetLex, clip).OpU30(kNewClass, klass).OpU30(kInitProperty, doc);
  abc.Script(ScopedMethod(abc, script), {{doc, 4, 1, 0, klass}});
  return abc.Bytes();
}

TEST(ActionScript3Movie, DrawsWhatScriptsMakeAndAddToTheDisplayList) {
  test_support::SwfWriter swf(100, 100, 24.0, 10);
  swf.RawTag(69, test_support::ActionScript3Attributes());
  swf.RawTag(82, test_support::DoAbcBody(DrawingDocumentAbc()));
  swf.RawTag(76, test_support::SymbolClassBody({{0, "Doc"}}));
  swf.ShowFrame();
  std::string output;
  MoviePlayer player;
  LoadTraced(player, swf.Build(), output);
  // 40 is the square's width and 1 the child count left once the sprite is removed.
  EXPECT_EQ(output, "40\n1\n");
  const imaging::Bitmap frame = player.Render(100, 100);
  EXPECT_TRUE(ColourNear(frame, 50, 30, {255, 0, 0}));      // the square, moved 20 px right
  EXPECT_TRUE(ColourNear(frame, 20, 30, {255, 255, 255}));  // where it was drawn
  EXPECT_TRUE(ColourNear(frame, 5, 75, {255, 255, 255}));   // the sprite taken off again
}

// class Doc extends MovieClip { function Doc() {
//   var t = new TextField(); stage.focus = t; trace(stage.focus);
//   addChild(t); removeChild(t); trace(stage.focus) } }
std::vector<std::uint8_t> FocusDocumentAbc() {
  AbcAssembler abc;
  const std::uint32_t doc = abc.PublicName("Doc");
  const std::uint32_t clip = abc.QName(abc.PackageNamespace("flash.display"), "MovieClip");
  CodeWriter ctor(abc);
  ctor.Op(kGetLocal0).OpU30(kConstructSuper, 0);
  ctor.GetLex("flash.text::TextField").Construct(0);
  // [t t stage] is swapped to [t stage t] so setproperty stores t as stage.focus while a copy of t
  // stays for addChild.
  ctor.Op(kDup).Op(kGetLocal0).GetProperty("stage").Op(kSwap).SetProperty("focus");
  ctor.Op(kGetLocal0).GetProperty("stage").GetProperty("focus").Trace();
  ctor.Op(kDup).Op(kGetLocal0).Op(kSwap).OpU30U30(kCallPropVoid, abc.PublicName("addChild"), 1);
  // Focus was set before t joined the display list; removing t must clear it, so the second trace
  // prints null.
  ctor.Op(kGetLocal0).Op(kSwap).OpU30U30(kCallPropVoid, abc.PublicName("removeChild"), 1);
  ctor.Op(kGetLocal0).GetProperty("stage").GetProperty("focus").Trace();
  CodeWriter empty(abc);
  const std::uint32_t klass =
      abc.Class(doc, clip, ScopedMethod(abc, ctor), ScopedMethod(abc, empty), {}, {}, 0);
  CodeWriter script(abc);
  script.Op(kGetScopeObject).U8(0).OpU30(kGetLex, clip).OpU30(kNewClass, klass).OpU30(kInitProperty, doc);
  abc.Script(ScopedMethod(abc, script), {{doc, 4, 1, 0, klass}});
  return abc.Bytes();
}

TEST(ActionScript3Movie, StageFocusGoesWhenItsObjectLeavesTheDisplayList) {
  test_support::SwfWriter swf(100, 100, 24.0, 10);
  swf.RawTag(69, test_support::ActionScript3Attributes());
  swf.RawTag(82, test_support::DoAbcBody(FocusDocumentAbc()));
  swf.RawTag(76, test_support::SymbolClassBody({{0, "Doc"}}));
  swf.ShowFrame();
  std::string output;
  MoviePlayer player;
  LoadTraced(player, swf.Build(), output);
  EXPECT_EQ(output, "[object TextField]\nnull\n");
}

}  // namespace
}  // namespace gleam::player::testing

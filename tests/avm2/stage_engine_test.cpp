// A movie with a document class played on the stage: DoABC, SymbolClass and FileAttributes
// read by the player's core, the class constructed on the root, its frame scripts run frame
// by frame, and stop holding the real timeline.
#include "player/avm2/stage_engine.h"

#include <gtest/gtest.h>

#include "player/avm2/opcodes.h"
#include "player/movie.h"
#include "player/stage.h"
#include "tests/support/abc_assembler.h"
#include "tests/support/swf_writer.h"

namespace gleam::avm2 {
namespace {

using test_support::AbcAssembler;
using test_support::CodeWriter;
using test_support::ScopedMethod;

// class Doc extends MovieClip {
//   function Doc() { addFrameScript(0, frame1, 1, frame2); trace("ctor") }
//   function frame1() { trace(currentFrame) }
//   function frame2() { trace("frame 2"); stop() }
// }
std::vector<std::uint8_t> DocumentClassAbc() {
  // Assembles the class in the header comment: a constructor, two frame methods, an empty class
  // initializer, and a script that defines Doc on the global object.
  AbcAssembler abc;
  const std::uint32_t doc = abc.PublicName("Doc");
  const std::uint32_t clip = abc.QName(abc.PackageNamespace("flash.display"), "MovieClip");
  CodeWriter ctor(abc);
  // Register 0 holds this. constructsuper with no arguments runs the MovieClip constructor before
  // the instance is used.
  ctor.Op(kGetLocal0).OpU30(kConstructSuper, 0);
  // Pushes the receiver, then the four arguments in call order: frame index 0 with this.frame1,
  // then index 1 with this.frame2. The indexes are zero-based, so frame1 belongs to the first
  // frame.
  ctor.Op(kGetLocal0)
      .PushInt(0)
      .Op(kGetLocal0)
      .GetProperty("frame1")
      .PushInt(1)
      .Op(kGetLocal0)
      .GetProperty("frame2");
  // The count 4 matches the arguments pushed above; the receiver pushed first is not counted.
  ctor.OpU30U30(kCallPropVoid, abc.PublicName("addFrameScript"), 4);
  ctor.PushString("ctor").Trace();
  CodeWriter frame1(abc);
  // currentFrame is one-based, so on the first frame this traces 1.
  frame1.Op(kGetLocal0).GetProperty("currentFrame").Trace();
  CodeWriter frame2(abc);
  // stop is called after the trace, so the line is output before the timeline halts.
  frame2.PushString("frame 2").Trace().Op(kGetLocal0).OpU30U30(kCallPropVoid, abc.PublicName("stop"), 0);
  CodeWriter empty(abc);
  const std::uint32_t iinit = ScopedMethod(abc, ctor), m1 = ScopedMethod(abc, frame1),
                      m2 = ScopedMethod(abc, frame2), cinit = ScopedMethod(abc, empty);
  // frame1 and frame2 are instance traits bound to m1 and m2, which lets the constructor read them
  // as properties of this.
  const std::uint32_t klass =
      abc.Class(doc, clip, iinit, cinit,
                {{abc.PublicName("frame1"), 1, 0, 0, m1}, {abc.PublicName("frame2"), 1, 0, 0, m2}}, {}, 0);
  CodeWriter script(abc);
  // Scope object 0 is the global object. getlex fetches MovieClip as the base for newclass, and
  // initproperty stores the class there under Doc, the name the symbol class entry gives.
  script.Op(kGetScopeObject).U8(0).OpU30(kGetLex, clip).OpU30(kNewClass, klass).OpU30(kInitProperty, doc);
  abc.Script(ScopedMethod(abc, script), {{doc, 4, 1, 0, klass}});
  return abc.Bytes();
}

std::unique_ptr<player::Movie> DocumentMovie() {
  // The last argument is the SWF version, as GotoFromFrameScriptMovie shows by passing its
  // parameter there.
  test_support::SwfWriter swf(100, 100, 24.0, 10);
  // All three raw tags come before the first ShowFrame, so ReadsTheScriptTags finds the ABC block
  // and the symbol class in frames[0].
  swf.RawTag(69, test_support::ActionScript3Attributes());
  swf.RawTag(82, test_support::DoAbcBody(DocumentClassAbc()));
  // Symbol 0 is the root, so Doc is the class constructed on the root timeline.
  swf.RawTag(76, test_support::SymbolClassBody({{0, "Doc"}}));
  swf.ShowFrame().ShowFrame();
  return player::Movie::Parse(swf.Build());
}

// A stage with the engine, its trace output collected.
struct PlayedMovie {
  // Members are initialized in declaration order, so movie must stay declared before stage, which
  // is built from *movie. Destruction runs in reverse, so the engine goes before the stage and the
  // movie.
  explicit PlayedMovie(std::unique_ptr<player::Movie> m) : movie(std::move(m)), stage(*movie) {
    player::ScriptEnvironment environment;
    environment.clock_start_ms = 0;
    // Each trace line is appended with a newline, which is why every expected output ends in one.
    environment.trace = [this](std::string_view line) {
      output.append(line);
      output.push_back('\n');
    };
    // The engine is attached before Start. As a result, the constructor and the first frame script
    // have already run by the time PlayedMovie is constructed, as the expected outputs show.
    engine = std::make_unique<StageEngine>(*movie, stage, environment);
    stage.SetScriptEngine(engine.get());
    stage.Start();
  }
  std::unique_ptr<player::Movie> movie;
  player::Stage stage;
  std::unique_ptr<StageEngine> engine;
  std::string output;
};

TEST(StageEngine, ReadsTheScriptTags) {
  const auto movie = DocumentMovie();
  EXPECT_TRUE(movie->actionscript3());
  ASSERT_EQ(movie->root().frames.size(), 2u);
  ASSERT_EQ(movie->root().frames[0].abc_blocks.size(), 1u);
  EXPECT_EQ(movie->root().frames[0].abc_blocks[0].flags, 1u);
  ASSERT_EQ(movie->root().frames[0].symbol_classes.size(), 1u);
  EXPECT_EQ(movie->root().frames[0].symbol_classes[0].class_name, "Doc");
}

// Trace: Start constructs Doc, which traces ctor, and then frame1 traces currentFrame 1. The first
// Advance enters frame 2, whose script traces and stops. The second Advance finds the root
// stopped, so no line is added.
TEST(StageEngine, ConstructsTheDocumentClassAndRunsFrameScriptsInOrder) {
  PlayedMovie played(DocumentMovie());
  EXPECT_EQ(played.output, "ctor\n1\n");
  played.stage.Advance();
  played.stage.Advance();  // stopped on frame 2: no script runs again
  EXPECT_EQ(played.output, "ctor\n1\nframe 2\n");
  // current_frame() counts from zero on the stage, so 1 is the second frame, the one frame2
  // belongs to.
  EXPECT_EQ(played.stage.current_frame(), 1);
  EXPECT_FALSE(played.stage.root().playing);
}

// class Doc extends MovieClip {
//   function Doc() { for each type: addEventListener(type, show) }
//   function show(e) { trace(e.type + " " + e.eventPhase + " " + currentFrame + " " + numChildren) }
// }
// on a root of three frames: a sprite placed on frame 2 and removed on frame 3.
std::unique_ptr<player::Movie> FrameEventsMovie() {
  // Same shape as DocumentClassAbc, but the constructor listens for three event types. The root
  // has three frames: empty, the sprite placed, and the sprite removed.
  AbcAssembler abc;
  const std::uint32_t doc = abc.PublicName("Doc");
  const std::uint32_t clip = abc.QName(abc.PackageNamespace("flash.display"), "MovieClip");
  CodeWriter ctor(abc);
  ctor.Op(kGetLocal0).OpU30(kConstructSuper, 0);
  for (const char* type : {"enterFrame", "added", "removed"})
    ctor.Op(kGetLocal0)
        .PushString(type)
        .Op(kGetLocal0)
        .GetProperty("show")
        .OpU30U30(kCallPropVoid, abc.PublicName("addEventListener"), 2);
  CodeWriter show(abc);
  show.Op(kGetLocal1).GetProperty("type");
  for (const char* property : {"eventPhase", "currentFrame", "numChildren"}) {
    show.PushString(" ").Op(kAdd);
    // Only eventPhase begins with 'e', so it is read from the event in register 1, while
    // currentFrame and numChildren are read from this in register 0. Each value follows a space,
    // giving for example "added 2 1 0".
    show.Op(property[0] == 'e' ? kGetLocal1 : kGetLocal0).GetProperty(property).Op(kAdd);
  }
  show.Trace();
  // show is assembled by hand. Method(1) gives it one parameter, and local_count 2 covers register
  // 0 for this and register 1 for the event. The body first pushes this as a scope and ends with
  // returnvoid.
  const std::uint32_t show_method = abc.Method(1);
  AbcAssembler::Body body;
  body.local_count = 2;
  body.code = {kGetLocal0, kPushScope};
  const std::vector<std::uint8_t> code = show.Take();
  body.code.insert(body.code.end(), code.begin(), code.end());
  body.code.push_back(kReturnVoid);
  abc.SetBody(show_method, body);
  CodeWriter empty(abc);
  const std::uint32_t klass = abc.Class(doc, clip, ScopedMethod(abc, ctor), ScopedMethod(abc, empty),
                                        {{abc.PublicName("show"), 1, 0, 0, show_method}}, {}, 0);
  CodeWriter script(abc);
  script.Op(kGetScopeObject).U8(0).OpU30(kGetLex, clip).OpU30(kNewClass, klass).OpU30(kInitProperty, doc);
  abc.Script(ScopedMethod(abc, script), {{doc, 4, 1, 0, klass}});
  test_support::SwfWriter swf(100, 100, 24.0, 10);
  swf.RawTag(69, test_support::ActionScript3Attributes());
  swf.RawTag(82, test_support::DoAbcBody(abc.Bytes()));
  swf.RawTag(76, test_support::SymbolClassBody({{0, "Doc"}}));
  // A one-frame sprite defined as id 1 is the child that frame 2 places and frame 3 removes.
  test_support::SpriteWriter sprite;
  sprite.ShowFrame();
  swf.DefineSprite(1, sprite);
  swf.ShowFrame();
  swf.PlaceObject2(test_support::SwfPlace::New(1, 1)).ShowFrame();
  swf.RemoveObject2(1).ShowFrame();
  return player::Movie::Parse(swf.Build());
}

// eventPhase 2 is the target phase and 3 the bubbling phase. The root's own added and enterFrame
// events print 2, while added and removed from the child reach the root bubbling and print 3.
TEST(StageEngine, FrameEventsFollowTheTimeline) {
  PlayedMovie played(FrameEventsMovie());
  // The root hears it was added once constructed.
  EXPECT_EQ(played.output, "added 2 1 0\n");
  played.output.clear();
  // enterFrame sees the new frame before it is built; the placed child joins with "added".
  played.stage.Advance();
  // enterFrame already reports frame 2 with no children; the placed sprite's added event then
  // bubbles up with numChildren 1.
  EXPECT_EQ(played.output, "enterFrame 2 2 0\nadded 3 2 1\n");
  played.output.clear();
  // The timeline removes as it leaves frame 2, before enterFrame.
  played.stage.Advance();
  EXPECT_EQ(played.output, "removed 3 2 1\nenterFrame 2 3 0\n");
}

// class Doc extends MovieClip {
//   function Doc() { addFrameScript(0, frame1, 1, frame2); listen to frameConstructed and exitFrame }
//   function frame1() { trace("frame 1"); nextFrame() }
//   function frame2() { trace("frame 2"); stop() }
//   function show(e) { trace(e.type) }
// }
std::unique_ptr<player::Movie> GotoFromFrameScriptMovie(int version) {
  AbcAssembler abc;
  const std::uint32_t doc = abc.PublicName("Doc");
  const std::uint32_t clip = abc.QName(abc.PackageNamespace("flash.display"), "MovieClip");
  CodeWriter ctor(abc);
  ctor.Op(kGetLocal0).OpU30(kConstructSuper, 0);
  ctor.Op(kGetLocal0)
      .PushInt(0)
      .Op(kGetLocal0)
      .GetProperty("frame1")
      .PushInt(1)
      .Op(kGetLocal0)
      .GetProperty("frame2");
  ctor.OpU30U30(kCallPropVoid, abc.PublicName("addFrameScript"), 4);
  // Only frameConstructed and exitFrame are listened to, so enterFrame does not appear in the
  // output.
  for (const char* type : {"frameConstructed", "exitFrame"})
    ctor.Op(kGetLocal0)
        .PushString(type)
        .Op(kGetLocal0)
        .GetProperty("show")
        .OpU30U30(kCallPropVoid, abc.PublicName("addEventListener"), 2);
  CodeWriter frame1(abc);
  frame1.PushString("frame 1").Trace().Op(kGetLocal0).OpU30U30(kCallPropVoid, abc.PublicName("nextFrame"), 0);
  CodeWriter frame2(abc);
  frame2.PushString("frame 2").Trace().Op(kGetLocal0).OpU30U30(kCallPropVoid, abc.PublicName("stop"), 0);
  CodeWriter show(abc);
  show.Op(kGetLocal1).GetProperty("type").Trace();
  const std::uint32_t show_method = abc.Method(1);
  AbcAssembler::Body body;
  body.local_count = 2;
  body.code = {kGetLocal0, kPushScope};
  const std::vector<std::uint8_t> code = show.Take();
  body.code.insert(body.code.end(), code.begin(), code.end());
  body.code.push_back(kReturnVoid);
  abc.SetBody(show_method, body);
  CodeWriter empty(abc);
  const std::uint32_t klass = abc.Class(doc, clip, ScopedMethod(abc, ctor), ScopedMethod(abc, empty),
                                        {{abc.PublicName("frame1"), 1, 0, 0, ScopedMethod(abc, frame1)},
                                         {abc.PublicName("frame2"), 1, 0, 0, ScopedMethod(abc, frame2)},
                                         {abc.PublicName("show"), 1, 0, 0, show_method}},
                                        {}, 0);
  CodeWriter script(abc);
  script.Op(kGetScopeObject).U8(0).OpU30(kGetLex, clip).OpU30(kNewClass, klass).OpU30(kInitProperty, doc);
  abc.Script(ScopedMethod(abc, script), {{doc, 4, 1, 0, klass}});
  test_support::SwfWriter swf(100, 100, 24.0, version);
  swf.RawTag(69, test_support::ActionScript3Attributes());
  swf.RawTag(82, test_support::DoAbcBody(abc.Bytes()));
  swf.RawTag(76, test_support::SymbolClassBody({{0, "Doc"}}));
  swf.ShowFrame().ShowFrame();
  return player::Movie::Parse(swf.Build());
}

// Only Start runs, with no Advance. With version 9, nextFrame runs frame 2's script at once and a
// single exitFrame follows. From version 10 the goto adds a second frameConstructed before frame
// 2, then an exitFrame for it and another for the frame that called it.
TEST(StageEngine, GoToFromAFrameScriptFinishesTheFrameFromVersion10) {
  const struct {
    int version;
    const char* output;
  } cases[] = {
      {9, "frameConstructed\nframe 1\nframe 2\nexitFrame\n"},
      {10, "frameConstructed\nframe 1\nframeConstructed\nframe 2\nexitFrame\nexitFrame\n"},
  };
  for (const auto& c : cases) {
    PlayedMovie played(GotoFromFrameScriptMovie(c.version));
    EXPECT_EQ(played.output, c.output) << "SWF " << c.version;
  }
}

// Each count is taken right after SafePoint(true). After 20 frames of a movie stopped on frame 2,
// at most 16 more cells may stay live than after construction.
TEST(StageEngine, CollectsWhatNothingReaches) {
  PlayedMovie played(DocumentMovie());
  VM& vm = played.engine->vm();
  vm.SafePoint(true);
  const std::size_t live = vm.live_cells();
  for (int i = 0; i < 20; ++i) played.stage.Advance();
  vm.SafePoint(true);
  EXPECT_LE(vm.live_cells(), live + 16);  // playing makes no lasting garbage
}

// class Doc extends MovieClip { function Doc() {
//   var a = new Sprite(), b = new Sprite(), c = new Sprite(); (named "a", "b", "c")
//   addChild(a); addChild(b); addChildAt(c, 0); setChildIndex(a, 2); swapChildren(c, b);
//   addChild(c); new Sprite(); new Sprite() } }
std::unique_ptr<player::Movie> ReorderingMovie() {
  // Child order traced: addChild a gives [a], then addChild b gives [a, b]. addChildAt c 0 gives
  // [c, a, b], setChildIndex a 2 gives [c, b, a], and swapChildren c b gives [b, c, a]. addChild
  // c, already a child, moves it to the end: [b, a, c]. The two Sprites built last are popped, so
  // nothing reaches them.
  AbcAssembler abc;
  const std::uint32_t doc = abc.PublicName("Doc");
  const std::uint32_t clip = abc.QName(abc.PackageNamespace("flash.display"), "MovieClip");
  CodeWriter ctor(abc);
  // The body is built by hand, so it pushes this as its own scope before constructsuper.
  ctor.Op(kGetLocal0).Op(kPushScope).Op(kGetLocal0).OpU30(kConstructSuper, 0);
  for (std::uint8_t local = 1; local <= 3; ++local) {
    const std::string name(1, static_cast<char>('a' + local - 1));
    // dup keeps the sprite on the stack after its name is set, so setlocal can store it in
    // register 1, 2 or 3.
    ctor.GetLex("flash.display::Sprite").Construct(0).Op(kDup).PushString(name).SetProperty("name");
    ctor.OpU30(kSetLocal, local);
  }
  // Pushes this, the listed registers and the optional index, then calls with that many arguments.
  // For example, setChildIndex(a, 2) has one register and an index, so two arguments.
  const auto call = [&](const char* method, std::vector<std::uint8_t> locals, int index = -1) {
    ctor.Op(kGetLocal0);
    for (std::uint8_t local : locals) ctor.OpU30(kGetLocal, local);
    if (index >= 0) ctor.PushInt(index);
    ctor.OpU30U30(kCallPropVoid, abc.PublicName(method),
                  static_cast<std::uint32_t>(locals.size()) + (index >= 0 ? 1 : 0));
  };
  call("addChild", {1});
  call("addChild", {2});
  call("addChildAt", {3}, 0);
  call("setChildIndex", {1}, 2);
  call("swapChildren", {3, 2});
  call("addChild", {3});
  for (int i = 0; i < 2; ++i) ctor.GetLex("flash.display::Sprite").Construct(0).Op(kPop);
  ctor.Op(kReturnVoid);
  AbcAssembler::Body body;
  // Register 0 holds this and registers 1 to 3 hold sprites a, b and c.
  body.local_count = 4;
  body.code = ctor.Take();
  const std::uint32_t iinit = abc.Method();
  abc.SetBody(iinit, body);
  CodeWriter empty(abc);
  const std::uint32_t klass = abc.Class(doc, clip, iinit, ScopedMethod(abc, empty), {}, {}, 0);
  CodeWriter script(abc);
  script.Op(kGetScopeObject).U8(0).OpU30(kGetLex, clip).OpU30(kNewClass, klass).OpU30(kInitProperty, doc);
  abc.Script(ScopedMethod(abc, script), {{doc, 4, 1, 0, klass}});
  test_support::SwfWriter swf(100, 100, 24.0, 10);
  swf.RawTag(69, test_support::ActionScript3Attributes());
  swf.RawTag(82, test_support::DoAbcBody(abc.Bytes()));
  swf.RawTag(76, test_support::SymbolClassBody({{0, "Doc"}}));
  swf.ShowFrame();
  return player::Movie::Parse(swf.Build());
}

// Nothing is traced. The engine's children of the root give the script order, and the stage's
// objects, walked by depth, give the drawing order; both must read bac.
TEST(StageEngine, ScriptChildOrderIsTheStageDrawingOrder) {
  PlayedMovie played(ReorderingMovie());
  EXPECT_EQ(played.output, "");
  std::string script_order, drawing_order;
  const DisplayNode* root = played.engine->NodeOf(played.stage.root_object());
  ASSERT_NE(root, nullptr);
  for (const DisplayNode* child : root->children) script_order += Utf16ToUtf8(child->name->text());
  for (const auto& [depth, object] : played.stage.root().objects)
    drawing_order += Utf16ToUtf8(played.engine->NodeOf(object)->name->text());
  EXPECT_EQ(script_order, "bac");
  EXPECT_EQ(drawing_order, "bac");
}

// The count is taken while the two popped Sprites are still alive. After the safe point and
// CollectGarbage, exactly those two stage objects go, while a, b and c stay as children of the
// root.
TEST(StageEngine, DropsTheStageObjectsOfSpritesNoScriptReaches) {
  PlayedMovie played(ReorderingMovie());
  const std::size_t with_garbage = played.stage.live_objects();
  played.engine->vm().SafePoint(true);
  played.engine->CollectGarbage();
  EXPECT_EQ(played.stage.live_objects(), with_garbage - 2);
}

}  // namespace
}  // namespace gleam::avm2

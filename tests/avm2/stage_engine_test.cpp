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
  ctor.PushString("ctor").Trace();
  CodeWriter frame1(abc);
  frame1.Op(kGetLocal0).GetProperty("currentFrame").Trace();
  CodeWriter frame2(abc);
  frame2.PushString("frame 2").Trace().Op(kGetLocal0).OpU30U30(kCallPropVoid, abc.PublicName("stop"), 0);
  CodeWriter empty(abc);
  const std::uint32_t iinit = ScopedMethod(abc, ctor), m1 = ScopedMethod(abc, frame1),
                      m2 = ScopedMethod(abc, frame2), cinit = ScopedMethod(abc, empty);
  const std::uint32_t klass =
      abc.Class(doc, clip, iinit, cinit,
                {{abc.PublicName("frame1"), 1, 0, 0, m1}, {abc.PublicName("frame2"), 1, 0, 0, m2}}, {}, 0);
  CodeWriter script(abc);
  script.Op(kGetScopeObject).U8(0).OpU30(kGetLex, clip).OpU30(kNewClass, klass).OpU30(kInitProperty, doc);
  abc.Script(ScopedMethod(abc, script), {{doc, 4, 1, 0, klass}});
  return abc.Bytes();
}

std::unique_ptr<player::Movie> DocumentMovie() {
  test_support::SwfWriter swf(100, 100, 24.0, 10);
  swf.RawTag(69, test_support::ActionScript3Attributes());
  swf.RawTag(82, test_support::DoAbcBody(DocumentClassAbc()));
  swf.RawTag(76, test_support::SymbolClassBody({{0, "Doc"}}));
  swf.ShowFrame().ShowFrame();
  return player::Movie::Parse(swf.Build());
}

// A stage with the engine, its trace output collected.
struct PlayedMovie {
  explicit PlayedMovie(std::unique_ptr<player::Movie> m) : movie(std::move(m)), stage(*movie) {
    player::ScriptEnvironment environment;
    environment.clock_start_ms = 0;
    environment.trace = [this](std::string_view line) {
      output.append(line);
      output.push_back('\n');
    };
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

TEST(StageEngine, ConstructsTheDocumentClassAndRunsFrameScriptsInOrder) {
  PlayedMovie played(DocumentMovie());
  EXPECT_EQ(played.output, "ctor\n1\n");
  played.stage.Advance();
  played.stage.Advance();  // stopped on frame 2: no script runs again
  EXPECT_EQ(played.output, "ctor\n1\nframe 2\n");
  EXPECT_EQ(played.stage.current_frame(), 1);
  EXPECT_FALSE(played.stage.root().playing);
}

TEST(StageEngine, CollectsWhatNothingReaches) {
  PlayedMovie played(DocumentMovie());
  VM& vm = played.engine->vm();
  vm.SafePoint(true);
  const std::size_t live = vm.live_cells();
  for (int i = 0; i < 20; ++i) played.stage.Advance();
  vm.SafePoint(true);
  EXPECT_LE(vm.live_cells(), live + 16);  // playing makes no lasting garbage
}

}  // namespace
}  // namespace gleam::avm2

// A movie with a document class: DoABC, SymbolClass and FileAttributes read by the player's
// core, the class constructed on the root, and its frame scripts run frame by frame.
#include "player/avm2/movie_runner.h"

#include <gtest/gtest.h>

#include "player/avm2/opcodes.h"
#include "player/movie.h"
#include "tests/support/abc_assembler.h"
#include "tests/support/swf_writer.h"

namespace gleam::avm2 {
namespace {

using test_support::AbcAssembler;
using test_support::CodeWriter;

// class Doc extends MovieClip {
//   function Doc() { addFrameScript(0, frame1, 1, frame2); trace("ctor") }
//   function frame1() { trace(currentFrame) }
//   function frame2() { trace("frame 2"); stop() }
// }
std::vector<std::uint8_t> DocumentClassAbc() {
  AbcAssembler abc;
  const std::uint32_t doc = abc.PublicName("Doc");
  const std::uint32_t clip = abc.QName(abc.PackageNamespace("flash.display"), "MovieClip");
  // Wraps each body in getlocal0/pushscope and returnvoid, so every CodeWriter below holds only
  // the middle of its method.
  auto method = [&](CodeWriter& code) {
    const std::uint32_t m = abc.Method();
    AbcAssembler::Body body;
    std::vector<std::uint8_t> bytes{kGetLocal0, kPushScope};
    const auto rest = code.Take();
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    bytes.push_back(kReturnVoid);
    body.code = bytes;
    abc.SetBody(m, body);
    return m;
  };
  CodeWriter ctor(abc);
  // The MovieClip constructor runs first, with 0 arguments.
  ctor.Op(kGetLocal0).OpU30(kConstructSuper, 0);
  // Receiver this, then four arguments: frame index 0 with this.frame1 and index 1 with
  // this.frame2; the indices are zero-based.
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
  // Traces, then stops the clip, so later frames run no more scripts.
  frame2.PushString("frame 2").Trace().Op(kGetLocal0).OpU30U30(kCallPropVoid, abc.PublicName("stop"), 0);
  // The class initializer gets only the wrapper's prologue and return.
  CodeWriter empty(abc);
  const std::uint32_t iinit = method(ctor), m1 = method(frame1), m2 = method(frame2), cinit = method(empty);
  const std::uint32_t klass =
      abc.Class(doc, clip, iinit, cinit,
                {{abc.PublicName("frame1"), 1, 0, 0, m1}, {abc.PublicName("frame2"), 1, 0, 0, m2}}, {}, 0);
  CodeWriter script(abc);
  // Pushes the global scope object and MovieClip as the base for newclass, then stores the new
  // class as Doc on the global object.
  script.Op(kGetScopeObject).U8(0).OpU30(kGetLex, clip).OpU30(kNewClass, klass).OpU30(kInitProperty, doc);
  abc.Script(method(script), {{doc, 4, 1, 0, klass}});
  return abc.Bytes();
}

std::vector<std::uint8_t> DoAbcTag(const std::vector<std::uint8_t>& abc) {
  // The flags word is little-endian, so 1,0,0,0 reads as 1, the value ReadsTheScriptTags checks.
  std::vector<std::uint8_t> body{1, 0, 0, 0, 'd', 0};  // flags: lazy; name "d"
  body.insert(body.end(), abc.begin(), abc.end());
  return body;
}

std::unique_ptr<player::Movie> DocumentMovie() {
  test_support::SwfWriter swf(100, 100, 24.0, 10);
  swf.RawTag(69, {0x08, 0, 0, 0});  // FileAttributes: ActionScript 3
  // These tags come before the first ShowFrame, so they belong to frames[0].
  swf.RawTag(82, DoAbcTag(DocumentClassAbc()));
  swf.RawTag(76, {1, 0, 0, 0, 'D', 'o', 'c', 0});  // SymbolClass: character 0 is Doc
  // Two ShowFrame calls give the two frames asserted below.
  swf.ShowFrame().ShowFrame();
  return player::Movie::Parse(swf.Build());
}

TEST(MovieRunner, ReadsTheScriptTags) {
  const auto movie = DocumentMovie();
  EXPECT_TRUE(movie->actionscript3());
  // The root has exactly two frames, and the first holds the one ABC block and the one symbol
  // class.
  ASSERT_EQ(movie->root().frames.size(), 2u);
  ASSERT_EQ(movie->root().frames[0].abc_blocks.size(), 1u);
  EXPECT_EQ(movie->root().frames[0].abc_blocks[0].flags, 1u);
  ASSERT_EQ(movie->root().frames[0].symbol_classes.size(), 1u);
  EXPECT_EQ(movie->root().frames[0].symbol_classes[0].class_name, "Doc");
}

TEST(MovieRunner, ConstructsTheDocumentClassAndRunsFrameScriptsInOrder) {
  const auto movie = DocumentMovie();
  std::string output;
  VM vm;
  vm.set_trace_sink([&](const std::string& line) { output += line + "\n"; });
  MovieRunner runner(*movie, vm);
  // Start constructs Doc, which traces "ctor", and then runs frame 1's script, where currentFrame
  // is 1.
  runner.Start();
  EXPECT_EQ(output, "ctor\n1\n");
  // Moving to frame 2 runs frame2, which traces and then stops the clip.
  runner.NextFrame();
  runner.NextFrame();  // stopped on frame 2: no script runs again
  EXPECT_EQ(output, "ctor\n1\nframe 2\n");
  // current_frame counts from 1, so the clip is on frame 2.
  EXPECT_EQ(runner.current_frame(), 2);
}

TEST(MovieRunner, CollectsWhatNothingReaches) {
  const auto movie = DocumentMovie();
  VM vm;
  MovieRunner runner(*movie, vm);
  runner.Start();
  // Live cells are counted after SafePoint(true), both here and after twenty frames.
  vm.SafePoint(true);
  const std::size_t live = vm.live_cells();
  for (int i = 0; i < 20; ++i) runner.NextFrame();
  vm.SafePoint(true);
  // Twenty frames may leave at most 16 more live cells than after Start.
  EXPECT_LE(vm.live_cells(), live + 16);  // playing makes no lasting garbage
}

}  // namespace
}  // namespace gleam::avm2

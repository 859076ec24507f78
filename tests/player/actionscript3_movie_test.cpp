// ActionScript 3 movies play with their scripts through the player: the document class on
// the root, its named timeline child, frame scripts, and a go-to that moves the real timeline.
#include <gtest/gtest.h>

#include "player/render/movie_player.h"
#include "tests/support/abc_assembler.h"
#include "tests/support/swf_writer.h"

namespace gleam::player::testing {
namespace {

using test_support::AbcAssembler;
using test_support::CodeWriter;
using test_support::ScopedMethod;

constexpr std::uint8_t kGetLocal0 = 0xD0, kConstructSuper = 0x49, kCallPropVoid = 0x4F, kGetLex = 0x60,
                       kNewClass = 0x58, kInitProperty = 0x68, kGetScopeObject = 0x65;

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
  ctor.Op(kGetLocal0).PushInt(0).Op(kGetLocal0).GetProperty("f1");
  ctor.PushInt(1).Op(kGetLocal0).GetProperty("f2");
  ctor.OpU30U30(kCallPropVoid, abc.PublicName("addFrameScript"), 4);
  ctor.Op(kGetLocal0).GetProperty("kid").GetProperty("name").Trace();
  CodeWriter f1(abc);
  f1.Op(kGetLocal0).GetProperty("currentFrame").Trace();
  CodeWriter f2(abc);
  f2.Op(kGetLocal0).GetProperty("currentFrame").Trace();
  f2.Op(kGetLocal0).PushInt(1).OpU30U30(kCallPropVoid, abc.PublicName("gotoAndStop"), 1);
  CodeWriter empty(abc);
  const std::uint32_t iinit = ScopedMethod(abc, ctor), m1 = ScopedMethod(abc, f1), m2 = ScopedMethod(abc, f2);
  const std::uint32_t klass =
      abc.Class(doc, clip, iinit, ScopedMethod(abc, empty),
                {{abc.PublicName("f1"), 1, 0, 0, m1}, {abc.PublicName("f2"), 1, 0, 0, m2}}, {}, 0);
  CodeWriter script(abc);
  script.Op(kGetScopeObject).U8(0).OpU30(kGetLex, clip).OpU30(kNewClass, klass).OpU30(kInitProperty, doc);
  abc.Script(ScopedMethod(abc, script), {{doc, 4, 1, 0, klass}});
  return abc.Bytes();
}

std::vector<std::uint8_t> DocumentMovie() {
  test_support::SwfWriter swf(100, 100, 24.0, 10);
  swf.RawTag(69, test_support::ActionScript3Attributes());
  swf.DefineSprite(1, test_support::SpriteWriter().ShowFrame());
  swf.RawTag(82, test_support::DoAbcBody(DocumentAbc()));
  swf.RawTag(76, test_support::SymbolClassBody({{0, "Doc"}}));
  swf.PlaceObject2(test_support::SwfPlace::New(1, 1).Name("kid"));
  swf.ShowFrame().ShowFrame();
  return swf.Build();
}

TEST(ActionScript3Movie, PlaysItsScriptsThroughThePlayer) {
  std::string output;
  ScriptEnvironment environment;
  environment.clock_start_ms = 0;
  environment.trace = [&output](std::string_view line) {
    output.append(line);
    output.push_back('\n');
  };
  MoviePlayer player;
  player.SetScriptEnvironment(environment);
  player.LoadFromMemory(DocumentMovie());
  EXPECT_EQ(output, "kid\n1\n");
  player.Tick();
  // Frame 2's script sends the timeline back to frame 1, whose script runs again at once.
  EXPECT_EQ(output, "kid\n1\n2\n1\n");
  EXPECT_EQ(player.CurrentFrame(), 0);
  player.Tick();  // held by gotoAndStop
  EXPECT_EQ(output, "kid\n1\n2\n1\n");
  EXPECT_EQ(player.CurrentFrame(), 0);
}

}  // namespace
}  // namespace gleam::player::testing

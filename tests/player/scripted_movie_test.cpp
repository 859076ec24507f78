// The player runs an ActionScript 1/2 movie's scripts: trace output reaches the host, and a
// go-to whose frame is computed by the script moves the timeline.
#include <string>
#include <vector>

#include "tests/player/player_fixtures.h"
#include "tests/support/action_assembler.h"

namespace gleam::player::testing {
namespace {

using test_support::ActionAssembler;
using test_support::Op;
using test_support::SpriteWriter;

TEST(ScriptedMovie, FrameScriptsComputeAndTraceThroughTheHost) {
  // Frame 1: n = 2 * 3 + 1; trace("n=" + n); gotoAndStop(n - 4) (the third frame).
  ActionAssembler script;
  script.SetVariable("n", 2)
      .Push({"n"})
      .Push({"n"})
      .Do(Op::kGetVariable)
      .Push({3})
      .Do(Op::kMultiply)
      .Push({1})
      .Do(Op::kAdd2)
      .Do(Op::kSetVariable);
  script.Push({"n="}).Push({"n"}).Do(Op::kGetVariable).Do(Op::kAdd2).Do(Op::kTrace);
  script.Push({"n"}).Do(Op::kGetVariable).Push({4}).Do(Op::kSubtract).GotoFrame2(false);
  ActionAssembler third;
  third.Trace("third frame");

  SwfWriter writer(100, 100, 24.0, 8);
  writer.RawTag(12, script.Build()).ShowFrame().ShowFrame().RawTag(12, third.Build()).ShowFrame();
  MoviePlayer player;
  std::vector<std::string> lines;
  ScriptEnvironment environment;
  environment.trace = [&](std::string_view line) { lines.emplace_back(line); };
  player.SetScriptEnvironment(environment);
  player.LoadFromMemory(writer.Build());

  EXPECT_EQ(player.CurrentFrame(), 2);
  EXPECT_EQ(lines, (std::vector<std::string>{"n=7", "third frame"}));
}

TEST(ScriptedMovie, ScriptLimitsSetTheRecursionDepthWithTheActionListAsTheFirstLevel) {
  // function f() { trace("in f"); f(); }  f();  -- with a depth of 5 the list and four calls run.
  ActionAssembler body;
  body.Trace("in f").Push({0, "f"}).Do(Op::kCallFunction).Do(Op::kPop);
  ActionAssembler script;
  script.DefineFunction("f", {}, body).Push({0, "f"}).Do(Op::kCallFunction).Do(Op::kPop);
  SwfWriter writer(100, 100, 24.0, 8);
  writer.RawTag(65, {5, 0, 10, 0}).RawTag(12, script.Build()).ShowFrame();
  EXPECT_EQ(TracesOf(writer), std::vector<std::string>(4, "in f"));
}

TEST(ScriptedMovie, CodeOfARemovedClipFallsBackToTheRootAndEndsAtItsNextCall) {
  // The clip's script sends the root to frame 2, which removes the clip; then
  // v = "set"; trace(_root.v); nothing(); trace("not reached").
  ActionAssembler clip_script;
  clip_script.Trace("in clip").SetTarget("_root").GotoFrame(1).SetTarget("");
  clip_script.SetVariable("v", "set").Push({"_root"}).Do(Op::kGetVariable).Push({"v"}).Do(Op::kGetMember);
  clip_script.Do(Op::kTrace).Push({0, "nothing"}).Do(Op::kCallFunction).Do(Op::kPop).Trace("not reached");
  SpriteWriter sprite;
  sprite.RawTag(12, clip_script.Build()).ShowFrame();
  ActionAssembler stop;
  stop.Do(Op::kStop);
  test_support::SwfPlace place;
  place.depth = 1;
  place.character = 2;
  place.name = "c";
  SwfWriter writer(100, 100, 24.0, 8);
  writer.DefineSprite(2, sprite).PlaceObject2(place).RawTag(12, stop.Build()).ShowFrame();
  writer.RemoveObject2(1).ShowFrame();
  EXPECT_EQ(TracesOf(writer), (std::vector<std::string>{"in clip", "set"}));
}

}  // namespace
}  // namespace gleam::player::testing

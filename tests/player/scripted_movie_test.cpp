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

}  // namespace
}  // namespace gleam::player::testing

// Malformed and hostile action streams end quietly: bad lengths, jumps out of the block,
// truncated records, pushes past the stack limit, huge strings.
#include <gtest/gtest.h>

#include "tests/avm1/script_fixture.h"

namespace gleam::avm1::testing {
namespace {

using test_support::ActionAssembler;
using test_support::Bytes;
using test_support::Op;

// Each malformed stream runs on its own fresh rig, so a bad stream cannot leave state behind for
// the next one. The test checks only that Run returns: nothing in it reads the output.
TEST(HostileBytecodeTest, MalformedStreamsEndWithoutHarm) {
  const struct {
    const char* what;
    Bytes code;
  } cases[] = {
      {"record length past the end", {0x96, 0xFF, 0x7F, 0x00}},
      {"truncated length", {0x96, 0x05}},
      {"jump far before the block", {0x99, 0x02, 0x00, 0x00, 0x80, 0x00}},
      {"jump far after the block", {0x99, 0x02, 0x00, 0xFF, 0x7F, 0x00}},
      {"push of an unknown type", {0x96, 0x02, 0x00, 0x0F, 0x00, 0x26, 0x00}},
      {"constant pool longer than its record",
       {0x88, 0x02, 0x00, 0xFF, 0xFF, 0x96, 0x02, 0x00, 0x08, 0x05, 0x26, 0x00}},
      {"function body past the end", {0x9B, 0x05, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00}},
      {"try blocks past the end", {0x8F, 0x08, 0x00, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {"pops from an empty stack", {0x47, 0x3D, 0x52, 0x53, 0x42, 0x43, 0x26, 0x00}},
  };
  for (const auto& c : cases) {
    ScriptRig rig(10);
    rig.Run(c.code);
    // The message attaches the case's description to the test log, so each case is named in the
    // output.
    SUCCEED() << c.what;
  }
}

TEST(HostileBytecodeTest, GrowingTheStackOrAStringForeverEndsAtTheLimits) {
  EngineLimits limits;
  // Two million actions leaves room for both endless loops below to reach the stack and string
  // limits before the budget ends them.
  limits.action_budget = 2'000'000;
  ScriptRig rig(10, limits);
  ActionAssembler pushes;
  // Each pass pushes four values and pops none, so the stack only grows. The check below asks only
  // that some warning was raised, not which limit raised it.
  pushes.Label("top").Push({1, 2, 3, 4}).Jump("top");
  rig.Run(pushes);
  EXPECT_FALSE(rig.host.warnings.empty());
  // s = "x"; loop: s = s + s
  ActionAssembler doubling;
  // The same rig runs all three streams, so the variable s built here is still there when the
  // third stream reads it.
  doubling.SetVariable("s", "x").Label("top");
  doubling.Push({"s", "s"}).Do(Op::kGetVariable).Push({"s"}).Do(Op::kGetVariable).Do(Op::kAdd2);
  doubling.Do(Op::kSetVariable).Jump("top");
  rig.Run(doubling);
  ActionAssembler length;
  length.Push({"s"}).Do(Op::kGetVariable).Do(Op::kStringLength).Do(Op::kTrace);
  // Each pass doubles s: 1, 2, 4, 8 characters and so on. The expected length shows that s is left
  // exactly at kMaxStringLength once growth stops.
  EXPECT_EQ(rig.Run(length), std::to_string(kMaxStringLength) + "\n");
}

}  // namespace
}  // namespace gleam::avm1::testing

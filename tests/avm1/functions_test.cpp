// Functions, closures, registers, exceptions, with, and the limits that end a script.
#include <gtest/gtest.h>

#include "tests/avm1/script_fixture.h"

namespace gleam::avm1::testing {
namespace {

using test_support::ActionAssembler;
using test_support::Function2Param;
using test_support::Op;
using test_support::PushValue;

// Each call of c reads n from make's scope, returns its old value and stores the increment back
// there. So the calls give 5 then 6, and n stays undefined on the timeline.
TEST(FunctionsTest, ClosuresKeepTheirScopeAfterTheCallReturns) {
  // function make(n) { return function () { return n++; }; }  c = make(5); c(); c();
  ActionAssembler inner;
  // The duplicate keeps the old value on the stack for Return after the incremented value is
  // stored.
  inner.Push({"n"}).Do(Op::kGetVariable).Do(Op::kPushDuplicate).Do(Op::kIncrement);
  // The name is pushed after the value, so a swap puts it underneath, where SetVariable expects
  // it.
  inner.Push({"n"}).Do(Op::kStackSwap).Do(Op::kSetVariable).Do(Op::kReturn);
  ActionAssembler make;
  make.DefineFunction("", {}, inner).Do(Op::kReturn);
  ActionAssembler code;
  code.DefineFunction("make", {"n"}, make);
  // "c" is pushed first to receive the result; 5 is make's one argument.
  code.Push({"c", 5, 1, "make"}).Do(Op::kCallFunction).Do(Op::kSetVariable);
  for (int i = 0; i < 2; ++i) code.Push({0, "c"}).Do(Op::kCallFunction).Do(Op::kTrace);
  code.TraceVariable("n");  // not on the timeline
  ScriptRig rig(7);
  EXPECT_EQ(rig.Run(code), "5\n6\nundefined\n");
}

TEST(FunctionsTest, DefineFunction2PreloadsRegistersAndSuppressesNames) {
  // function f(a) with this in r1, arguments in r2, a in r3; "arguments" is suppressed.
  ActionAssembler body;
  body.Push({PushValue::Register(3)}).Do(Op::kTrace);
  body.Push({PushValue::Register(2), "length"}).Do(Op::kGetMember).Do(Op::kTrace);
  body.Push({PushValue::Register(1), "tag"}).Do(Op::kGetMember).Do(Op::kTrace);
  body.TraceVariable("arguments");
  ActionAssembler code;
  // The 4 is the register count, enough for r1 to r3.
  code.DefineFunction2("f", {{3, "a"}}, 4, 0x01 | 0x04 | 0x08, body);
  code.Push({"o", "tag", "T", 1}).Do(Op::kInitObject).Do(Op::kSetVariable);
  code.Push({"x", "y", 2, "o"}).Do(Op::kGetVariable).Push({"m", "f"}).Do(Op::kGetVariable).Do(Op::kSetMember);
  // The arguments pop as "y" then "x", so a is "y" and arguments.length is 2. this is o, whose tag
  // is T.
  code.Push({"x", "y", 2, "o"}).Do(Op::kGetVariable).Push({"m"}).Do(Op::kCallMethod).Do(Op::kPop);
  ScriptRig rig(7);
  EXPECT_EQ(rig.Run(code), "y\n2\nT\nundefined\n");
}

// The first try catches boom, thrown inside thrower, and then runs finally. The second try has no
// catch: its finally runs, the rest of the list is skipped, and the uncaught exception is both
// traced as a warning line and reported once to the host.
TEST(FunctionsTest, ExceptionsCrossCallsAndFinallyAlwaysRuns) {
  ActionAssembler thrower;
  thrower.Push({"boom"}).Do(Op::kThrow);
  ActionAssembler body, handler, cleanup;
  body.Push({0, "thrower"}).Do(Op::kCallFunction).Trace("not reached");
  handler.Push({"caught "}).Push({"e"}).Do(Op::kGetVariable).Do(Op::kAdd2).Do(Op::kTrace);
  cleanup.Trace("finally");
  ActionAssembler code;
  code.DefineFunction("thrower", {}, thrower);
  ActionAssembler::TryBlocks blocks{&body, &handler, &cleanup, "e", -1};
  code.Try(blocks);
  // Without a catch the exception leaves the action list after the finally block.
  ActionAssembler::TryBlocks uncaught{&body, nullptr, &cleanup, "", -1};
  code.Try(uncaught).Trace("not reached either");
  ScriptRig rig(7);
  EXPECT_EQ(rig.Run(code), "caught boom\nfinally\nfinally\nWarning: Uncaught exception, boom\n");
  ASSERT_EQ(rig.host.warnings.size(), 1u);
  EXPECT_NE(rig.host.warnings[0].find("boom"), std::string::npos);
}

// Inside with(o), v reads o.v and the assignment updates it to 2. w, which o lacks, is set outside
// the object and reads back as 3.
TEST(FunctionsTest, WithLooksUpTheObjectFirstAndSetsItsExistingProperties) {
  ActionAssembler inside;
  inside.TraceVariable("v").SetVariable("v", 2).SetVariable("w", 3);
  ActionAssembler code;
  // InitObject pops the count 1, then the value 1 and the name v, leaving "o" for SetVariable.
  code.Push({"o", "v", 1, 1}).Do(Op::kInitObject).Do(Op::kSetVariable);
  code.Push({"o"}).Do(Op::kGetVariable).With(inside);
  code.Push({"o"}).Do(Op::kGetVariable).Push({"v"}).Do(Op::kGetMember).Do(Op::kTrace);
  code.TraceVariable("w");
  ScriptRig rig(7);
  EXPECT_EQ(rig.Run(code), "1\n2\n3\n");
}

// f calls itself with no base case. The engine stops at its recursion limit, warns once and skips
// the rest of the list, yet the next list runs normally.
TEST(FunctionsTest, RecursionStopsAtTheLimitWithFlashsMessage) {
  ActionAssembler body;
  body.Push({0, "f"}).Do(Op::kCallFunction).Do(Op::kReturn);
  ActionAssembler code;
  code.DefineFunction("f", {}, body).Push({0, "f"}).Do(Op::kCallFunction).Do(Op::kPop).Trace("not reached");
  ScriptRig rig(7);
  EXPECT_EQ(rig.Run(code), "");
  ASSERT_EQ(rig.host.warnings.size(), 1u);
  EXPECT_NE(rig.host.warnings[0].find("256 levels of recursion"), std::string::npos);
  ActionAssembler next;
  next.Trace("next list runs");
  EXPECT_EQ(rig.Run(next), "next list runs\n");
}

TEST(FunctionsTest, CallAndApplySetThisAndArguments) {
  ActionAssembler body;
  body.Push({"this"}).Do(Op::kGetVariable).Push({"k"}).Do(Op::kGetMember);
  body.Push({"a"}).Do(Op::kGetVariable).Do(Op::kAdd2).Do(Op::kReturn);
  ActionAssembler code;
  code.DefineFunction("f", {"a"}, body);
  code.Push({"o", "k", "K", 1}).Do(Op::kInitObject).Do(Op::kSetVariable);
  // f.call(o, "1"): CallMethod pops call, f and the count 2, then o as this and "1" as a, giving
  // "K" + "1".
  code.Push({"1", "o"}).Do(Op::kGetVariable).Push({2, "f"}).Do(Op::kGetVariable).Push({"call"});
  code.Do(Op::kCallMethod).Do(Op::kTrace);
  // f.apply(o, ["2"]) spreads the one-element array into a.
  code.Push({"2", 1}).Do(Op::kInitArray).Push({"o"}).Do(Op::kGetVariable).Push({2, "f"}).Do(Op::kGetVariable);
  code.Push({"apply"}).Do(Op::kCallMethod).Do(Op::kTrace);
  ScriptRig rig(7);
  EXPECT_EQ(rig.Run(code), "K1\nK2\n");
}

}  // namespace
}  // namespace gleam::avm1::testing

// The actions, group by group, on scripts made by the assembler.
#include <gtest/gtest.h>

#include "tests/avm1/script_fixture.h"

namespace gleam::avm1::testing {
namespace {

using test_support::ActionAssembler;
using test_support::Op;
using test_support::PushValue;

// Pushes a and then b, so b is on top when the action runs. Then it traces the result, which makes
// each case's output one line.
ActionAssembler Binary(PushValue a, PushValue b, Op op) {
  ActionAssembler code;
  code.Push({std::move(a), std::move(b)}).Do(op).Do(Op::kTrace);
  return code;
}

struct BinaryCase {
  int version;
  PushValue a, b;
  Op op;
  const char* expected;
};

// Worked readings of the table. In SWF 4, "12.34A" divides as 12.34, and 12.34 / 3 prints to 15
// significant digits as 4.11333333333333. Shift counts keep their low five bits: 33 acts as 1, and
// 32 acts as 0. This is why 4294967293 >>> 32 prints -3. For -3 >>> 1, the bits 0xFFFFFFFD become
// 0x7FFFFFFE, which is 2147483646. "0x11" & 1 reads the text as hex (17) in SWF 10 but gives 0 in
// SWF 5. "010" adds as octal 8.
TEST(InterpreterTest, ArithmeticComparisonAndStringActionsFollowTheMoviesVersion) {
  const BinaryCase cases[] = {
      {10, 1, 2, Op::kAdd2, "3"},
      {10, "1", 2, Op::kAdd2, "12"},
      {10, "a", PushValue::Undefined(), Op::kAdd2, "aundefined"},
      {6, "a", PushValue::Undefined(), Op::kAdd2, "a"},
      {4, "12.34A", 3, Op::kDivide, "4.11333333333333"},
      {4, 3, 0, Op::kDivide, "#ERROR#"},
      {10, 3, 0, Op::kDivide, "Infinity"},
      {10, 0.1, 0.2, Op::kAdd, "0.3"},
      {10, 1e21, 1, Op::kMultiply, "1e+21"},
      {10, 1, 3, Op::kDivide, "0.333333333333333"},
      {10, 0.00001, 1, Op::kMultiply, "1e-5"},
      {10, 7, -3, Op::kModulo, "1"},
      {4, 2, 1, Op::kLess, "0"},
      {5, 1, 2, Op::kLess, "true"},
      {10, "10", "9", Op::kLess2, "true"},
      {10, "10", 9, Op::kLess2, "false"},
      {10, 1, PushValue::Undefined(), Op::kLess2, "undefined"},
      {10, "b", "a", Op::kGreater, "true"},
      {10, "1", 1, Op::kEquals2, "true"},
      {10, "1", 1, Op::kStrictEquals, "false"},
      {10, PushValue::Null(), PushValue::Undefined(), Op::kEquals2, "true"},
      {10, "ab", "cd", Op::kStringAdd, "abcd"},
      {10, "ab", "ab", Op::kStringEquals, "true"},
      {10, "a", "b", Op::kStringLess, "true"},
      {10, -1, 28, Op::kBitURShift, "15"},
      {8, -1, 0, Op::kBitURShift, "-1"},  // a shift by zero stays signed
      {8, 4294967293.0, 32, Op::kBitURShift, "-3"},
      {8, -3, 1, Op::kBitURShift, "2147483646"},
      // Strings order by code point: a surrogate pair sorts above U+FF61.
      {10, "\xEF\xBD\xA1", "\xF0\x90\x80\x82", Op::kLess2, "true"},
      {10, "\xEF\xBD\xA1", "\xF0\x90\x80\x82", Op::kStringLess, "true"},
      {10, "\xF0\x90\x80\x82", "\xEF\xBD\xA1", Op::kStringGreater, "true"},
      {10, "ab", "abc", Op::kStringLess, "true"},
      {10, 4294967295.0, 0, Op::kBitOr, "-1"},
      {10, 1, 33, Op::kBitLShift, "2"},
      {10, "0x10", 1, Op::kBitAnd, "0"},
      {10, "0x11", 1, Op::kBitAnd, "1"},
      {5, "0x11", 1, Op::kBitAnd, "0"},
      {10, "010", 0, Op::kAdd, "8"},
  };
  // A fresh rig per case gives each case its own version. The failure message prints the op as its
  // number.
  for (const BinaryCase& c : cases) {
    ScriptRig rig(c.version);
    EXPECT_EQ(rig.Run(Binary(c.a, c.b, c.op)), std::string(c.expected) + "\n")
        << "version " << c.version << " op " << static_cast<int>(c.op);
  }
}

TEST(InterpreterTest, VariablesFunctionsAndLoops) {
  ScriptRig rig;
  ActionAssembler body;
  // The If is taken when n >= 1. Otherwise the body falls through and returns 1, which ends the
  // recursion.
  body.Push({"n"}).Do(Op::kGetVariable).Push({1}).Do(Op::kLess2).Do(Op::kNot).If("recurse");
  body.Push({1}).Do(Op::kReturn);
  body.Label("recurse");
  // n is pushed first and stays under the call, to be multiplied by fact(n - 1). That value is the
  // single argument, pushed with the count 1 and the name.
  body.Push({"n"}).Do(Op::kGetVariable).Push({"n"}).Do(Op::kGetVariable).Do(Op::kDecrement).Push({1, "fact"});
  body.Do(Op::kCallFunction).Do(Op::kMultiply).Do(Op::kReturn);
  ActionAssembler code;
  code.DefineFunction("fact", {"n"}, body);
  // Arguments go below the count and the name: 10, one argument, then "fact". The result is 10!,
  // which is 3628800.
  code.Push({10, 1, "fact"}).Do(Op::kCallFunction).Do(Op::kTrace);
  // for (i = 0; i < 3; i++) s = s + i;
  code.SetVariable("i", 0).SetVariable("s", "");
  // The loop exits through If("done") once i < 3 fails, so i takes the values 0, 1 and 2.
  code.Label("loop").Push({"i"}).Do(Op::kGetVariable).Push({3}).Do(Op::kLess2).Do(Op::kNot).If("done");
  // s starts as "", so Add2 concatenates. After 0, 1 and 2, s holds "012", not the sum 3.
  code.Push({"s", "s"})
      .Do(Op::kGetVariable)
      .Push({"i"})
      .Do(Op::kGetVariable)
      .Do(Op::kAdd2)
      .Do(Op::kSetVariable);
  code.Push({"i", "i"}).Do(Op::kGetVariable).Do(Op::kIncrement).Do(Op::kSetVariable).Jump("loop");
  code.Label("done").TraceVariable("s");
  EXPECT_EQ(rig.Run(code), "3628800\n012\n");
}

TEST(InterpreterTest, RunawayLoopEndsAtTheBudgetWithFlashsMessage) {
  EngineLimits limits;
  // The small budget makes the endless Jump end quickly. Trace output already written ("before")
  // is kept.
  limits.action_budget = 10000;
  ScriptRig rig(10, limits);
  ActionAssembler code;
  code.Trace("before").Label("top").Jump("top");
  EXPECT_EQ(rig.Run(code), "before\n");
  // Exactly one warning is expected, so running over the budget reports once, not once per action
  // past the limit.
  ASSERT_EQ(rig.host.warnings.size(), 1u);
  EXPECT_NE(rig.host.warnings[0].find("causing Flash Player to run slowly"), std::string::npos);
  // The next action list runs again.
  ActionAssembler next;
  next.Trace("after");
  // The same rig runs again after the aborted list, which shows the budget stop does not block
  // later action lists.
  EXPECT_EQ(rig.Run(next), "after\n");
}

}  // namespace
}  // namespace gleam::avm1::testing

namespace gleam::avm1::testing {
namespace {

using test_support::ActionAssembler;
using test_support::Op;
using test_support::PushValue;

TEST(ObjectModelTest, ProtoHoldsAnyValue) {
  ScriptRig rig(8);
  ActionAssembler code;
  // InitObject with one pair stores "__proto__" as 123. The object is then assigned to o, and
  // reading the member back returns the number itself.
  code.Push({"o", "__proto__", 123, 1}).Do(Op::kInitObject).Do(Op::kSetVariable);
  code.Push({"o"}).Do(Op::kGetVariable).Push({"__proto__"}).Do(Op::kGetMember).Do(Op::kTrace);
  EXPECT_EQ(rig.Run(code), "123\n");
}

}  // namespace
}  // namespace gleam::avm1::testing

// Array: the methods, sort order and options, length rules and for..in order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "player/avm1/array_object.h"
#include "tests/avm1/builtin_calls.h"
#include "tests/avm1/script_fixture.h"

namespace gleam::avm1::testing {
namespace {

struct MethodCase {
  std::vector<PushValue> items;
  const char* method;
  std::vector<PushValue> args;
  const char* expected;  // the result, then the array afterwards
};

TEST(ArrayTest, MethodsReturnAndLeaveWhatFlashDoes) {
  const MethodCase cases[] = {
      {{1, 2}, "push", {3, 4}, "4\n1,2,3,4\n"},
      {{1, 2}, "pop", {}, "2\n1\n"},
      {{}, "pop", {}, "undefined\n\n"},
      {{1, 2, 3}, "shift", {}, "1\n2,3\n"},
      {{1, 2}, "unshift", {"a", "b"}, "4\na,b,1,2\n"},
      {{"a", "b", "c", "d", "e"}, "splice", {1, 2, "x"}, "b,c\na,x,d,e\n"},
      {{"a", "b", "c"}, "splice", {-1}, "c\na,b\n"},
      {{"a", "b", "c"}, "splice", {}, "undefined\na,b,c\n"},
      {{"a", "b", "c"}, "splice", {1, -1}, "undefined\na,b,c\n"},
      {{"a", "b", "c"}, "splice", {1, PushValue::Undefined()}, "undefined\na,b,c\n"},
      {{1, 2, 3, 4, 5}, "slice", {1, -1}, "2,3,4\n1,2,3,4,5\n"},
      {{1, 2, 3, 4, 5}, "slice", {1, PushValue::Undefined()}, "2,3,4,5\n1,2,3,4,5\n"},
      {{1, 2, 3}, "slice", {2, 1}, "\n1,2,3\n"},
      {{1, 2}, "concat", {3, "x"}, "1,2,3,x\n1,2\n"},
      {{1, 2}, "join", {" - "}, "1 - 2\n1,2\n"},
      {{1, 2}, "join", {PushValue::Undefined()}, "1,2\n1,2\n"},
      {{1, 2, 3}, "reverse", {}, "3,2,1\n3,2,1\n"},
      {{PushValue::Undefined(), PushValue::Null(), true},
       "toString",
       {},
       "undefined,null,true\nundefined,null,true\n"},
  };
  for (const MethodCase& c : cases) {
    ScriptRig rig;
    ActionAssembler code;
    SetArray(code, "a", c.items);
    TraceCall(code, "a", c.method, c.args);
    code.TraceVariable("a");
    EXPECT_EQ(rig.Run(code), c.expected) << c.method;
  }
}

TEST(ArrayTest, ConcatSpreadsArraysButNotOtherObjects) {
  ScriptRig rig;
  ActionAssembler code;
  SetArray(code, "a", {1});
  SetArray(code, "b", {2, 3});
  code.Push({"b"}).Do(Op::kGetVariable).Push({1, "a"}).Do(Op::kGetVariable);
  code.Push({"concat"}).Do(Op::kCallMethod).Push({"length"}).Do(Op::kGetMember).Do(Op::kTrace);
  EXPECT_EQ(rig.Run(code), "3\n");
}

struct SortCase {
  std::vector<PushValue> items;
  std::vector<PushValue> args;
  const char* expected;  // the result, then the array afterwards
};

TEST(ArraySortTest, OptionsAndComparisonRules) {
  const PushValue nan = PushValue(std::nan(""));
  const double inf = std::numeric_limits<double>::infinity();
  const SortCase cases[] = {
      {{"d", "c", "a", "b"}, {}, "a,b,c,d\na,b,c,d\n"},
      {{4, 1, 3, 22, 2}, {}, "1,2,22,3,4\n1,2,22,3,4\n"},
      {{4, 1, 3, 22, 2}, {16}, "1,2,3,4,22\n1,2,3,4,22\n"},
      {{inf, nan, 4, 1, nan, -inf}, {16}, "-Infinity,1,4,Infinity,NaN,NaN\n-Infinity,1,4,Infinity,NaN,NaN\n"},
      {{4, 1, 3, 22, 2}, {16 | 2}, "22,4,3,2,1\n22,4,3,2,1\n"},
      // UNIQUESORT: 0 and the array untouched when two items are equal.
      {{4, 1, 3, 22, 2, 3}, {4}, "0\n4,1,3,22,2,3\n"},
      {{"b", "B"}, {4 | 1}, "0\nb,B\n"},
      // RETURNINDEXEDARRAY leaves the array as it was.
      {{"d", "c", "a", "b"}, {8}, "2,3,1,0\nd,c,a,b\n"},
      // Equal items end up in the order of Flash's quicksort, not a stable one.
      {{"TeSt", "h\xC3\xABllo", "H\xC3\x8BLLO", "test"},
       {1},
       "H\xC3\x8BLLO,h\xC3\xABllo,TeSt,test\nH\xC3\x8BLLO,h\xC3\xABllo,TeSt,test\n"},
      // NUMERIC compares numbers only with numbers; the rest as strings.
      {{"10", 9, "8"}, {16}, "10,8,9\n10,8,9\n"},
      // Arguments that are neither options nor a function: nothing happens.
      {{2, 1}, {true}, "undefined\n2,1\n"},
      {{2, 1}, {PushValue::Undefined(), 0}, "undefined\n2,1\n"},
      {{2, 3, 1}, {2, 16}, "1,2,3\n1,2,3\n"},
  };
  for (const SortCase& c : cases) {
    ScriptRig rig;
    ActionAssembler code;
    SetArray(code, "a", c.items);
    TraceCall(code, "a", "sort", c.args);
    code.TraceVariable("a");
    EXPECT_EQ(rig.Run(code), c.expected);
  }
}

// function (x, y) { return y - x; }  — descending numbers; and one that throws.
ActionAssembler Comparator(bool throws) {
  ActionAssembler body;
  if (throws) {
    body.Push({"stop"}).Do(Op::kThrow);
  } else {
    body.Push({"y"}).Do(Op::kGetVariable).Push({"x"}).Do(Op::kGetVariable).Do(Op::kSubtract).Do(Op::kReturn);
  }
  ActionAssembler code;
  code.DefineFunction("cmp", {"x", "y"}, body);
  return code;
}

TEST(ArraySortTest, CompareFunctionOrdersAndAThrowLeavesTheArrayAlone) {
  ScriptRig rig;
  ActionAssembler code = Comparator(false);
  SetArray(code, "a", {3, 10, 1});
  code.Push({"cmp"}).Do(Op::kGetVariable).Push({1, "a"}).Do(Op::kGetVariable).Push({"sort"});
  code.Do(Op::kCallMethod).Do(Op::kTrace);
  EXPECT_EQ(rig.Run(code), "10,3,1\n");

  ScriptRig thrower;
  ActionAssembler bad = Comparator(true);
  SetArray(bad, "a", {3, 10, 1});
  ActionAssembler body;
  body.Push({"cmp"}).Do(Op::kGetVariable).Push({1, "a"}).Do(Op::kGetVariable).Push({"sort"});
  body.Do(Op::kCallMethod).Do(Op::kPop);
  ActionAssembler handler;
  handler.TraceVariable("e");
  bad.Try({&body, &handler, nullptr, "e"});
  bad.TraceVariable("a");
  EXPECT_EQ(thrower.Run(bad), "stop\n3,10,1\n");
}

TEST(ArraySortTest, SortOnComparesFieldsWithOptionsPerField) {
  ScriptRig rig;
  ActionAssembler code;
  // a = [{n: "b", v: 2}, {n: "B", v: 10}, {n: "b", v: 1}]
  code.Push({"a"});
  for (auto [n, v] : {std::pair{"b", 1}, std::pair{"B", 10}, std::pair{"b", 2}})
    code.Push({"n", n, "v", v, 2}).Do(Op::kInitObject);
  code.Push({3}).Do(Op::kInitArray).Do(Op::kSetVariable);
  // a.sortOn(["n", "v"], [CASEINSENSITIVE, NUMERIC]).  The fields array is built first.
  ActionAssembler call = code;
  PushArray(call, {1, 16});
  PushArray(call, {"n", "v"});
  call.Push({2, "a"}).Do(Op::kGetVariable).Push({"sortOn"}).Do(Op::kCallMethod).Do(Op::kPop);
  for (int i = 0; i < 3; ++i)
    call.Push({"a"})
        .Do(Op::kGetVariable)
        .Push({i})
        .Do(Op::kGetMember)
        .Push({"v"})
        .Do(Op::kGetMember)
        .Do(Op::kTrace);
  EXPECT_EQ(rig.Run(call), "1\n2\n10\n");
  // Options arrays of another length than the fields are ignored: case and strings count.
  ScriptRig again;
  ActionAssembler other = code;
  PushArray(other, {1});
  PushArray(other, {"n", "v"});
  other.Push({2, "a"}).Do(Op::kGetVariable).Push({"sortOn"}).Do(Op::kCallMethod).Do(Op::kPop);
  for (int i = 0; i < 3; ++i)
    other.Push({"a"})
        .Do(Op::kGetVariable)
        .Push({i})
        .Do(Op::kGetMember)
        .Push({"v"})
        .Do(Op::kGetMember)
        .Do(Op::kTrace);
  EXPECT_EQ(again.Run(other), "10\n1\n2\n");
}

struct LengthCase {
  const char* index;
  const char* expected_length;
};

TEST(ArrayLengthTest, IndicesRaiseTheLengthAsSigned32BitNumbers) {
  // Each case starts from a = [] with a[3] set (length 4).
  const LengthCase cases[] = {
      {"-5", "4"},  // negative: just a property
      {"10", "11"},
      {"2147483647", "-2147483648"},                // length wraps
      {"4294967296", "4"},                          // 2^32 is index 0
      {"302231454903659441160191", "-2147483648"},  // long indices keep their low 32 bits
      {"foo", "4"},
  };
  for (const LengthCase& c : cases) {
    ScriptRig rig;
    ActionAssembler code;
    SetArray(code, "a", {});
    SetMember(code, "a", "3", "x");
    SetMember(code, "a", c.index, "y");
    TraceMember(code, "a", "length");
    EXPECT_EQ(rig.Run(code), std::string(c.expected_length) + "\n") << c.index;
  }
}

TEST(ArrayLengthTest, ShorteningDeletesElementsAndHolesStayHoles) {
  ScriptRig rig;
  ActionAssembler code;
  SetArray(code, "a", {"a", "b", "c"});
  SetMember(code, "a", "length", 1);
  SetMember(code, "a", "length", 3);
  code.TraceVariable("a");
  // for (k in a) trace(k): only the element that survived.
  code.Push({"a"}).Do(Op::kGetVariable).Do(Op::kEnumerate2);
  code.Label("next").StoreRegister(0).Push({PushValue::Null()}).Do(Op::kEquals2).If("done");
  code.Push({PushValue::Register(0)}).Do(Op::kTrace).Jump("next");
  code.Label("done");
  EXPECT_EQ(rig.Run(code), "a,undefined,undefined\n0\n");
}

// for..in order shows which elements a method wrote anew (Flash re-creates them).
TEST(ArrayTest, MovingMethodsRecreateElementsInFlashsOrder) {
  struct Case {
    const char* method;
    std::vector<PushValue> args;
    const char* keys;
  };
  const Case cases[] = {
      {"reverse", {}, "4,2,5,1,6,0,"},  // a[3] is a hole and stays one
      {"shift", {}, "5,4,3,2,1,0,"},
      {"unshift", {"x"}, "0,1,2,3,4,5,6,7,"},
  };
  for (const Case& c : cases) {
    ScriptRig rig;
    ActionAssembler code;
    SetArray(code, "a", {});
    for (int i : {0, 1, 2, 4, 5, 6}) SetMember(code, "a", std::to_string(i), i);
    PushCall(code, "a", c.method, c.args).Do(Op::kPop);
    code.SetVariable("s", "");
    code.Push({"a"}).Do(Op::kGetVariable).Do(Op::kEnumerate2);
    code.Label("next").StoreRegister(0).Push({PushValue::Null()}).Do(Op::kEquals2).If("done");
    code.Push({"s", "s"}).Do(Op::kGetVariable).Push({PushValue::Register(0)}).Do(Op::kAdd2);
    code.Push({","}).Do(Op::kAdd2).Do(Op::kSetVariable).Jump("next");
    code.Label("done").TraceVariable("s");
    EXPECT_EQ(rig.Run(code), std::string(c.keys) + "\n") << c.method;
  }
}

TEST(ArrayTest, AHugeLengthDoesNotStallTheMethodsThatWalkIt) {
  ScriptRig rig;
  ActionAssembler code;
  SetArray(code, "a", {});
  SetMember(code, "a", "length", 2147483647.0);
  PushCall(code, "a", "join", {""}).Push({"length"}).Do(Op::kGetMember).Do(Op::kTrace);
  EXPECT_EQ(rig.Run(code), std::to_string(kMaxArrayWalk * 9) + "\n");  // "undefined" each
}

}  // namespace
}  // namespace gleam::avm1::testing

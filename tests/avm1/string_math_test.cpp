// String methods by SWF version, and Math.
#include <gtest/gtest.h>

#include "tests/avm1/builtin_calls.h"
#include "tests/avm1/script_fixture.h"

namespace gleam::avm1::testing {
namespace {

// One call of method on text under a SWF version, with the exact text trace should print.
struct StringCase {
  int version;
  const char* text;
  const char* method;
  std::vector<PushValue> args;
  const char* expected;
};

TEST(StringTest, MethodsFollowFlashsArgumentRulesAndVersion) {
  // Rows at versions 5 and 10 differ where the version matters: charCodeAt past the end is NaN at
  // 10 but 0 at 5, and splitting on an empty string yields single characters only at 10.
  const StringCase cases[] = {
      {10, "foo", "charAt", {1}, "o"},
      {10, "foo", "charAt", {-1}, ""},
      {10, "foo", "charAt", {4294967297.0}, "o"},  // the index wraps as a 32-bit integer
      {10, "foo", "charCodeAt", {0}, "102"},
      {10, "foo", "charCodeAt", {9}, "NaN"},
      {5, "foo", "charCodeAt", {9}, "0"},
      {10, "foo", "charCodeAt", {-1}, "NaN"},
      {10, "ab", "concat", {1, PushValue::Null(), true}, "ab1nulltrue"},
      {10, "abcabc", "indexOf", {"c", 3}, "5"},
      {10, "abcabc", "indexOf", {"", 7}, "-1"},
      {10, "abcabc", "indexOf", {}, "undefined"},
      {10, "abcabc", "lastIndexOf", {"a"}, "3"},
      {10, "abcabc", "lastIndexOf", {"a", 2}, "0"},
      {10, "abcabc", "lastIndexOf", {"a", -1}, "-1"},
      {10, "Hello", "slice", {-3, -1}, "ll"},
      {10, "Hello", "slice", {3, 1}, ""},
      {10, "Hello", "slice", {}, "undefined"},
      {10, "Hello", "substr", {-3}, "llo"},
      {10, "Hello", "substr", {1, 2}, "el"},
      {10, "Hello", "substr", {1, PushValue::Null()}, ""},
      {10, "Hello", "substring", {3, 1}, "el"},
      {10, "Hello", "substring", {-5, 2}, "He"},
      {10, "a,b,,c", "split", {","}, "a,b,,c"},
      {10, "abc", "split", {""}, "a,b,c"},
      {5, "abc", "split", {""}, "abc"},
      {10, "teST\xC3\x89", "toLowerCase", {}, "test\xC3\xA9"},
      {10, "teST\xC3\xA9", "toUpperCase", {}, "TEST\xC3\x89"},
  };
  for (const StringCase& c : cases) {
    // A fresh rig per row, so no variable or state carries over between rows.
    ScriptRig rig(c.version);
    ActionAssembler code;
    code.SetVariable("s", c.text);
    TraceCall(code, "s", c.method, c.args);
    EXPECT_EQ(rig.Run(code), std::string(c.expected) + "\n") << c.version << " " << c.text << "." << c.method;
  }
}

struct SplitCase {
  int version;
  std::vector<PushValue> args;
  const char* expected;  // length of the result
};

TEST(StringTest, SplitLimitsAndAMissingDelimiterByVersion) {
  // Splitting "a,b,c": a limit of 2 keeps two pieces, 0 or null keeps none, and undefined keeps
  // all three. With no delimiter at version 10 the whole string is one piece, even when the limit
  // is 0.
  const SplitCase cases[] = {
      {10, {",", 2}, "2"},
      {10, {",", 0}, "0"},
      {10, {",", PushValue::Null()}, "0"},
      {10, {",", PushValue::Undefined()}, "3"},
      {10, {}, "1"},
      {10, {PushValue::Undefined(), 0}, "1"},
      {5, {}, "3"},  // before SWF 6 a missing delimiter is a comma
  };
  for (const SplitCase& c : cases) {
    ScriptRig rig(c.version);
    ActionAssembler code;
    code.SetVariable("s", "a,b,c");
    PushCall(code, "s", "split", c.args).Push({"length"}).Do(Op::kGetMember).Do(Op::kTrace);
    EXPECT_EQ(rig.Run(code), std::string(c.expected) + "\n");
  }
}

TEST(StringTest, FromCharCodeWrapsTo16BitsAndEndsAtANull) {
  ScriptRig rig;
  ActionAssembler code;
  // Copies the global String into variable S so TraceCall can name it.
  code.Push({"S", "String"}).Do(Op::kGetVariable).Do(Op::kSetVariable);
  // Codes wrap modulo 65536: 65616 − 65536 = 80 and −65456 + 65536 = 80, so all three give "P".
  TraceCall(code, "S", "fromCharCode", {80, 65616, -65456});
  // The zero code ends the string, so 82 is dropped and only "P" is printed.
  TraceCall(code, "S", "fromCharCode", {80, 0, 82});
  EXPECT_EQ(rig.Run(code), "PPP\nP\n");
}

TEST(StringTest, WrapperObjectsHaveLengthAndValue) {
  ScriptRig rig;
  ActionAssembler code;
  SetNew(code, "o", "String", {"abc"});
  TraceMember(code, "o", "length");
  // length is 3 and valueOf gives back "abc", yet typeof reports "object" because o holds a
  // wrapper rather than a string.
  TraceCall(code, "o", "valueOf", {});
  code.Push({"o"}).Do(Op::kGetVariable).Do(Op::kTypeOf).Do(Op::kTrace);
  EXPECT_EQ(rig.Run(code), "3\nabc\nobject\n");
}

struct MathCase {
  const char* function;
  std::vector<PushValue> args;
  const char* expected;
};

TEST(MathTest, FunctionsAndTheirEdgeArguments) {
  // Edge rows: with no arguments min is Infinity and max is -Infinity, and a single argument to
  // min gives NaN. Numeric strings compare as numbers, so "10" beats "2". round sends halves
  // upward, so -2.5 becomes -2.
  const MathCase cases[] = {
      {"min", {1, 2}, "1"},
      {"min", {}, "Infinity"},
      {"min", {1}, "NaN"},
      {"max", {"10", "2"}, "10"},
      {"max", {}, "-Infinity"},
      {"max", {1, "a"}, "NaN"},
      {"round", {-2.5}, "-2"},
      {"round", {2.5}, "3"},
      {"abs", {-3}, "3"},
      {"pow", {2, 10}, "1024"},
      {"atan2", {0, -1}, "3.14159265358979"},
      {"floor", {-0.5}, "-1"},
      {"ceil", {0.2}, "1"},
      {"sqrt", {-1}, "NaN"},
  };
  for (const MathCase& c : cases) {
    ScriptRig rig;
    ActionAssembler code;
    TraceCall(code, "Math", c.function, c.args);
    EXPECT_EQ(rig.Run(code), std::string(c.expected) + "\n") << c.function;
  }
}

TEST(MathTest, RandomRepeatsFromRunToRunAndStaysInRange) {
  // Builds a fresh rig and traces 20 draws. Called twice, the runs must match, so the sequence
  // does not depend on when or how often a rig is made.
  auto draw = [] {
    ScriptRig rig;
    ActionAssembler code;
    for (int i = 0; i < 20; ++i) TraceCall(code, "Math", "random", {});
    return rig.Run(code);
  };
  const std::string first = draw();
  EXPECT_EQ(first, draw());
  std::size_t from = 0;
  // Every traced line ends in a newline, so find always lands on one, and from steps past it to
  // the next value.
  while (from < first.size()) {
    const std::size_t end = first.find('\n', from);
    const double v = std::stod(first.substr(from, end - from));
    EXPECT_GE(v, 0.0);
    EXPECT_LT(v, 1.0);
    from = end + 1;
  }
}

}  // namespace
}  // namespace gleam::avm1::testing

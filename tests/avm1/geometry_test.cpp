// flash.geom classes as scripts use them.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "tests/avm1/builtin_calls.h"
#include "tests/avm1/script_fixture.h"

namespace gleam::avm1::testing {
namespace {

// trace(object.method(variables...)), the arguments being the values of the variables.
void TraceCallOnVariables(ActionAssembler& code, const std::string& object, const std::string& method,
                          const std::vector<std::string>& variables) {
  // Variables are fetched last to first, so the first variable becomes the first argument popped.
  for (auto it = variables.rbegin(); it != variables.rend(); ++it) code.Push({*it}).Do(Op::kGetVariable);
  // The object is also fetched by name; a dotted name such as flash.geom.Point reaches the class
  // this way.
  code.Push({static_cast<int>(variables.size()), object}).Do(Op::kGetVariable).Push({method});
  code.Do(Op::kCallMethod).Do(Op::kTrace);
}

struct PointCase {
  std::vector<PushValue> constructor_args;  // of p
  const char* method;                       // called on p (nullptr: trace p)
  std::vector<std::string> args;            // variables: q is a Point (3, 4), nothing is undefined
  const char* expected;
};

// A missing y stays undefined, and adding an undefined point gives NaN. add joins "a" and 3 into
// "a3" while 2 + 4 = 6, and subtract gives (1 - 3, 2 - 4).
TEST(PointTest, ConstructionArithmeticAndItsOddOperands) {
  const PointCase cases[] = {
      {{}, nullptr, {}, "(x=0, y=0)"},
      {{1}, nullptr, {}, "(x=1, y=undefined)"},
      {{1, 2}, "add", {"nothing"}, "(x=NaN, y=NaN)"},
      {{"a", 2}, "add", {"q"}, "(x=a3, y=6)"},  // add joins text as + does
      {{1, 2}, "subtract", {"q"}, "(x=-2, y=-2)"},
      {{1, 2}, "equals", {"q"}, "false"},  // q is a Point of (3, 4)
      {{3, 4}, "equals", {"q"}, "true"},
      {{100, 200}, "clone", {}, "(x=100, y=200)"},
  };
  for (const PointCase& c : cases) {
    ScriptRig rig(8);
    ActionAssembler code;
    // q is the fixed (3, 4) point that the cases refer to.
    SetNew(code, "q", "flash.geom.Point", {3, 4});
    SetNew(code, "p", "flash.geom.Point", c.constructor_args);
    if (c.method)
      TraceCallOnVariables(code, "p", c.method, c.args);
    else
      code.TraceVariable("p");
    EXPECT_EQ(rig.Run(code), std::string(c.expected) + "\n") << (c.method ? c.method : "toString");
  }
}

// interpolate(a, b, f) comes out as b + f(a - b): f = 0.5 gives (0, 0) and f = -1 gives (300,
// 600). distance and b's length are the square roots of 200000 and 50000. polar(5, atan(3/4))
// gives (4, 3), and normalize(10) scales b to length 10.
TEST(PointTest, LengthNormalizeOffsetAndTheStaticFunctions) {
  ScriptRig rig(8);
  ActionAssembler code;
  SetNew(code, "a", "flash.geom.Point", {-100, -200});
  SetNew(code, "b", "flash.geom.Point", {100, 200});
  code.SetVariable("half", 0.5).SetVariable("back", -1);
  TraceCallOnVariables(code, "flash.geom.Point", "interpolate", {"a", "b", "half"});
  TraceCallOnVariables(code, "flash.geom.Point", "interpolate", {"a", "b", "back"});
  TraceCallOnVariables(code, "flash.geom.Point", "distance", {"a", "b"});
  TraceCall(code, "flash.geom.Point", "polar", {5, 0.6435011087932844});
  TraceMember(code, "b", "length");
  PushCall(code, "b", "normalize", {10}).Do(Op::kPop).TraceVariable("b");
  SetNew(code, "n", "flash.geom.Point", {std::nan(""), 100});
  PushCall(code, "n", "normalize", {10}).Do(Op::kPop).TraceVariable("n");  // no length: unchanged
  // offset with one argument adds 500 to x, so -100 + 500 = 400, and the missing dy makes y NaN.
  PushCall(code, "a", "offset", {500}).Do(Op::kPop).TraceVariable("a");
  EXPECT_EQ(rig.Run(code),
            "(x=0, y=0)\n(x=300, y=600)\n447.213595499958\n(x=4, y=3)\n223.606797749979\n"
            "(x=4.47213595499958, y=8.94427190999916)\n(x=NaN, y=100)\n(x=400, y=NaN)\n");
}

TEST(PointTest, ThePackageIsThereFromSwf8) {
  // The flash package is undefined at SWF 7 and an object from SWF 8.
  for (const auto& [version, expected] : {std::pair{7, "undefined\n"}, std::pair{8, "object\n"}}) {
    ScriptRig rig(version);
    ActionAssembler code;
    code.Push({"flash"}).Do(Op::kGetVariable).Do(Op::kTypeOf).Do(Op::kTrace);
    EXPECT_EQ(rig.Run(code), expected) << version;
  }
}

// From m = (2, 0, 0, 3, 10, 20): translate adds to tx and ty. scale(2, 0.5) multiplies a and tx by
// 2 and d and ty by 0.5. rotate by pi negates every term, leaving only rounding residue in b and
// c. invert gives 1/2, 1/3, -10/2 and -20/3, and createBox replaces every term.
TEST(MatrixTest, OperationsComposeInFlashsOrder) {
  const struct {
    const char* method;
    std::vector<PushValue> args;
    const char* expected;  // m = (2, 0, 0, 3, 10, 20) after the call
  } cases[] = {
      {"identity", {}, "(a=1, b=0, c=0, d=1, tx=0, ty=0)"},
      {"translate", {1, 2}, "(a=2, b=0, c=0, d=3, tx=11, ty=22)"},
      {"scale", {2, 0.5}, "(a=4, b=0, c=0, d=1.5, tx=20, ty=10)"},  // the translation scales too
      {"rotate", {3.141592653589793}, "(a=-2, b=2.44929359829471e-16, c=-3.67394039744206e-16, d=-3, tx=-10, ty=-20)"},
      {"invert", {}, "(a=0.5, b=0, c=0, d=0.333333333333333, tx=-5, ty=-6.66666666666667)"},
      {"createBox", {2, 4, 0, 5, 6}, "(a=2, b=0, c=0, d=4, tx=5, ty=6)"},
      {"createGradientBox", {1638.4, 3276.8}, "(a=1, b=0, c=0, d=2, tx=819.2, ty=1638.4)"},
  };
  // Each case starts from a fresh m, so the results don't build on each other. For
  // createGradientBox, widths 1638.4 and 3276.8 give a = 1 and d = 2, with tx and ty at half of
  // each.
  for (const auto& c : cases) {
    ScriptRig rig(8);
    ActionAssembler code;
    SetNew(code, "m", "flash.geom.Matrix", {2, 0, 0, 3, 10, 20});
    PushCall(code, "m", c.method, c.args).Do(Op::kPop);
    code.TraceVariable("m");
    EXPECT_EQ(rig.Run(code), std::string(c.expected) + "\n") << c.method;
  }
}

// The default Matrix is the identity. transformPoint maps (1, 1) to (2 + 10, 3 + 20), and
// deltaTransformPoint leaves out the translation. concat returns undefined while adding s's (5, 5)
// to m's translation.
TEST(MatrixTest, PointsConcatenationAndDefaults) {
  ScriptRig rig(8);
  ActionAssembler code;
  SetNew(code, "m", "flash.geom.Matrix", {2, 0, 0, 3, 10, 20});
  SetNew(code, "p", "flash.geom.Point", {1, 1});
  SetNew(code, "n", "flash.geom.Matrix", {});
  code.TraceVariable("n");
  TraceCallOnVariables(code, "m", "transformPoint", {"p"});
  TraceCallOnVariables(code, "m", "deltaTransformPoint", {"p"});
  SetNew(code, "s", "flash.geom.Matrix", {1, 0, 0, 1, 5, 5});
  TraceCallOnVariables(code, "m", "concat", {"s"});
  code.TraceVariable("m");
  EXPECT_EQ(rig.Run(code),
            "(a=1, b=0, c=0, d=1, tx=0, ty=0)\n(x=12, y=23)\n(x=2, y=3)\nundefined\n"
            "(a=2, b=0, c=0, d=3, tx=15, ty=25)\n");
}

// BlurFilter(10, "20") sets blurX and blurY in that order and leaves quality at 1, and clone keeps
// blurX. The other filters show their defaults: GlowFilter's colour and inner, the identity
// ColorMatrixFilter matrix of 20 values, and a DisplacementMapFilter mapPoint of (0, 0).
TEST(FilterClassesTest, ParametersInConstructorOrderWithDefaultsAndClone) {
  ScriptRig rig(8);
  ActionAssembler code;
  SetNew(code, "f", "flash.filters.BlurFilter", {10, "20"});
  TraceMember(code, "f", "blurY");
  TraceMember(code, "f", "quality");
  // The clone is read at once, without being stored.
  PushCall(code, "f", "clone", {}).Push({"blurX"}).Do(Op::kGetMember).Do(Op::kTrace);
  SetNew(code, "g", "flash.filters.GlowFilter", {});
  TraceMember(code, "g", "color");
  TraceMember(code, "g", "inner");
  SetNew(code, "c", "flash.filters.ColorMatrixFilter", {});
  TraceMember(code, "c", "matrix");
  SetNew(code, "d", "flash.filters.DisplacementMapFilter", {});
  TraceMember(code, "d", "mapPoint");
  EXPECT_EQ(rig.Run(code),
            "20\n1\n10\n16711680\nfalse\n1,0,0,0,0,0,1,0,0,0,0,0,1,0,0,0,0,0,1,0\n(x=0, y=0)\n");
}

}  // namespace
}  // namespace gleam::avm1::testing

// BitmapData, Rectangle and ColorTransform as scripts use them: what `new` gives, the
// codes Flash answers bad calls with, and the members made of the pixel library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/avm1/builtin_calls.h"
#include "tests/avm1/script_fixture.h"

namespace gleam::avm1::testing {
namespace {

// The dotted class path is pushed whole as NewObject's class name in each construction below.
constexpr const char* kBitmapData = "flash.display.BitmapData";

// Pushes object.method(argument), all three named by variables.
ActionAssembler& PushCallOnVariable(ActionAssembler& code, const std::string& object,
                                    const std::string& method, const std::string& argument) {
  // The argument goes deepest, then the count 1 and the object. CallMethod pops the method name,
  // the object, the count and then the single argument.
  code.Push({argument}).Do(Op::kGetVariable).Push({1, object}).Do(Op::kGetVariable);
  return code.Push({method}).Do(Op::kCallMethod);
}

// Width is traced because a refused construction leaves nothing with a width, which traces as
// undefined. The limit depends on the SWF version: a 2881-pixel side is refused at 8 but kept at
// 10, while 8191 by 2049 is refused even at 10.
TEST(BitmapDataClassTest, ConstructionRefusesMissingOrOversizedDimensions) {
  const struct {
    int version;
    std::vector<PushValue> args;
    const char* expected;  // trace of the new object's width, or undefined
  } cases[] = {
      {8, {}, "undefined"},    {8, {5}, "undefined"},           {8, {5, PushValue::Null()}, "undefined"},
      {8, {5, 6}, "5"},        {8, {2880, 1}, "2880"},          {8, {2881, 1}, "undefined"},
      {10, {2881, 1}, "2881"}, {10, {8191, 2049}, "undefined"},  // more pixels than SWF 10 allows
  };
  for (const auto& c : cases) {
    // Each case gets a fresh rig, since the SWF version given to the rig decides which sizes pass.
    ScriptRig rig(c.version);
    ActionAssembler code;
    SetNew(code, "b", kBitmapData, c.args);
    TraceMember(code, "b", "width");
    EXPECT_EQ(rig.Run(code), std::string(c.expected) + "\n")
        << c.args.size() << " arguments, SWF " << c.version;
  }
}

// Each case calls one method on b with the listed arguments and traces what it returns, so a bad
// call shows up as its numeric code rather than as an error.
TEST(BitmapDataClassTest, CallsAnswerWithFlashsCodes) {
  const struct {
    const char* method;
    std::vector<PushValue> args;  // "src" names a second BitmapData, "r" a Rectangle (0, 0, 2, 2)
    const char* expected;
  } cases[] = {
      {"getPixel32", {1}, "-1"},                         // too few arguments
      {"getPixel32", {1, 1}, "-1430532900"},             // 0xAABBCCDC, signed
      {"getPixel32", {7, 1}, "0"},                       // outside
      {"getPixel", {PushValue::Null(), 0}, "12307676"},  // null reads as 0
      {"setPixel32", {0, 0, 0}, "0"},
      {"fillRect", {"nothing", 1}, "-1"},  // no rectangle
      {"floodFill", {0, 0, 0}, "1"},       // filled something
      {"floodFill", {9, 9, 0}, "0"},
      {"copyChannel", {"nothing", "r", "nothing", 1, 2}, "-2"},
      {"copyChannel", {"gone", "r", "nothing", 1, 2}, "-3"},  // a disposed source
      {"copyChannel", {"src", "nothing", "nothing", 1, 2}, "-4"},
      {"threshold", {"src", "r", "nothing", "!=", 0}, "4"},
      {"compare", {"nothing"}, "-2"},
      {"hitTest", {"nothing", 1, "nothing"}, "-2"},
  };
  for (const auto& c : cases) {
    ScriptRig rig(8);
    ActionAssembler code;
    // b is 3 by 3 and transparent. The fill colour is passed as a double because it is above the
    // largest int.
    SetNew(code, "b", kBitmapData, {3, 3, true, static_cast<double>(0xAABBCCDD)});
    SetNew(code, "src", kBitmapData, {3, 3});
    // gone is disposed straight after it is built, so copyChannel can be given a disposed source.
    SetNew(code, "gone", kBitmapData, {3, 3});
    PushCall(code, "gone", "dispose", {}).Do(Op::kPop);
    // r covers the top-left 2 by 2 of each bitmap.
    SetNew(code, "r", "flash.geom.Rectangle", {0, 0, 2, 2});
    // Arguments are pushed last to first, so the first one sits just under the count and is popped
    // first.
    std::vector<PushValue> pushes(c.args.rbegin(), c.args.rend());
    // nothing is never assigned, so looking it up passes undefined.
    for (PushValue& v : pushes) {
      // Names of the fixture's objects stand for the objects.
      const bool fixture_object =
          v.kind == PushValue::Kind::kString &&
          (v.text == "src" || v.text == "gone" || v.text == "r" || v.text == "nothing");
      if (fixture_object) {
        code.Push({v}).Do(Op::kGetVariable);
        continue;
      }
      // Everything else goes on the stack as a literal, including a plain string such as
      // threshold's "!=".
      code.Push({v});
    }
    // The count and the target b come after the arguments, and the method name comes last, which
    // matches what CallMethod pops.
    code.Push({static_cast<int>(c.args.size()), "b"}).Do(Op::kGetVariable).Push({c.method});
    code.Do(Op::kCallMethod).Do(Op::kTrace);
    EXPECT_EQ(rig.Run(code), std::string(c.expected) + "\n") << c.method << " with " << c.args.size();
  }
}

// b is 4 by 2 and opaque. Writing width is ignored, so 4 is still traced, and clone yields an
// object. After dispose, height, getPixel and a second dispose all give -1.
TEST(BitmapDataClassTest, PropertiesAreReadOnlyAndGoWithDispose) {
  ScriptRig rig(8);
  ActionAssembler code;
  SetNew(code, "b", kBitmapData, {4, 2, false});
  SetMember(code, "b", "width", 100);
  TraceMember(code, "b", "width");
  TraceMember(code, "b", "transparent");
  TraceMember(code, "b", "rectangle");
  TraceCall(code, "b", "clone", {});
  // The result of dispose is dropped; only its effect on the later reads is checked.
  PushCall(code, "b", "dispose", {}).Do(Op::kPop);
  TraceMember(code, "b", "height");
  TraceCall(code, "b", "getPixel", {0, 0});
  TraceCall(code, "b", "dispose", {});
  EXPECT_EQ(rig.Run(code), "4\nfalse\n(x=0, y=0, w=4, h=2)\n[object Object]\n-1\n-1\n-1\n");
}

// With r = (1, 3, 5, 7) the right edge is 6 and the bottom is 10. Moving left to 100 keeps the
// right edge, so the width becomes 6 - 100 = -94, and bottom 0 gives a height of 0 - 3 = -3.
// contains counts the top-left corner but not (6, 10). inflate(1, 2) grows each side by 1 and 2,
// and a missing dy in offset makes y NaN.
TEST(RectangleTest, EdgesMoveTheSizeAndComparisonsOfNothingAreUndefined) {
  const struct {
    const char* step;  // a member set or a method called on r = (1, 3, 5, 7)
    std::vector<PushValue> args;
    const char* expected;  // trace of the result, then of r
  } cases[] = {
      {"left", {100}, "(x=100, y=3, w=-94, h=7)"},
      {"bottom", {0}, "(x=1, y=3, w=5, h=-3)"},
      {"contains", {1, 3}, "true\n(x=1, y=3, w=5, h=7)"},
      {"contains", {6, 10}, "false\n(x=1, y=3, w=5, h=7)"},
      {"contains", {4}, "undefined\n(x=1, y=3, w=5, h=7)"},
      {"isEmpty", {}, "false\n(x=1, y=3, w=5, h=7)"},
      {"inflate", {1, 2}, "undefined\n(x=0, y=1, w=7, h=11)"},
      {"offset", {1}, "undefined\n(x=2, y=NaN, w=5, h=7)"},
      {"union", {}, "(x=NaN, y=NaN, w=NaN, h=NaN)\n(x=1, y=3, w=5, h=7)"},
      {"intersection", {}, "(x=0, y=0, w=0, h=0)\n(x=1, y=3, w=5, h=7)"},
  };
  for (const auto& c : cases) {
    ScriptRig rig(8);
    ActionAssembler code;
    SetNew(code, "r", "flash.geom.Rectangle", {1, 3, 5, 7});
    const std::string step = c.step;
    // left and bottom are properties, so they are assigned from the first argument instead of
    // being called.
    if (step == "left" || step == "bottom")
      SetMember(code, "r", step, c.args[0]);
    else
      TraceCall(code, "r", step, c.args);
    // r is traced after every step to show whether the step changed it.
    code.TraceVariable("r");
    EXPECT_EQ(rig.Run(code), std::string(c.expected) + "\n") << step;
  }
}

// r spans 1..6 by 3..10 and s spans 3..10 by 5..14. The intersection keeps 3..6 by 5..10, giving
// width 3 and height 5. The union covers 1..10 by 3..14, giving width 9 and height 11.
TEST(RectangleTest, DerivedPointsAndIntersections) {
  ScriptRig rig(8);
  ActionAssembler code;
  SetNew(code, "r", "flash.geom.Rectangle", {1, 3, 5, 7});
  SetNew(code, "s", "flash.geom.Rectangle", {3, 5, 7, 9});
  TraceMember(code, "r", "bottomRight");
  TraceMember(code, "r", "size");
  PushCallOnVariable(code, "r", "intersection", "s").Do(Op::kTrace);
  PushCallOnVariable(code, "r", "union", "s").Do(Op::kTrace);
  EXPECT_EQ(rig.Run(code), "(x=6, y=10)\n(x=5, y=7)\n(x=3, y=5, w=3, h=5)\n(x=1, y=3, w=9, h=11)\n");
}

// Only redMultiplier is given, so the other seven fields keep their defaults. Setting rgb to
// 0x102030 reads back as 1056816, its decimal value. The final trace shows zero colour multipliers
// and offsets of 16, 32 and 48 from it. Concatenating d gives alphaMultiplier 1 * 2 = 2 and
// alphaOffset 1 * 1 + 0 = 1, and redOffset stays 0 * 1 + 16 = 16.
TEST(ColorTransformTest, DefaultsRgbAndConcatenation) {
  ScriptRig rig(8);
  ActionAssembler code;
  SetNew(code, "c", "flash.geom.ColorTransform", {0.5});
  code.TraceVariable("c");
  SetMember(code, "c", "rgb", 0x102030);
  TraceMember(code, "c", "rgb");
  SetNew(code, "d", "flash.geom.ColorTransform", {2, 2, 2, 2, 1, 1, 1, 1});
  // The return value of concat is dropped; c is changed in place.
  PushCallOnVariable(code, "c", "concat", "d").Do(Op::kPop);
  code.TraceVariable("c");
  EXPECT_EQ(rig.Run(code),
            "(redMultiplier=0.5, greenMultiplier=1, blueMultiplier=1, alphaMultiplier=1, redOffset=0, "
            "greenOffset=0, blueOffset=0, alphaOffset=0)\n"
            "1056816\n"
            "(redMultiplier=0, greenMultiplier=0, blueMultiplier=0, alphaMultiplier=2, redOffset=16, "
            "greenOffset=32, blueOffset=48, alphaOffset=1)\n");
}

}  // namespace
}  // namespace gleam::avm1::testing

// ApplicationDomain and the display objects' kept settings on assembled scripts: values as Flash
// prints them and the errors it throws.
#include <gtest/gtest.h>

#include "player/avm2/opcodes.h"
#include "tests/avm2/avm2_test_util.h"

namespace gleam::avm2 {
namespace {

using W = test_support::CodeWriter;

// Appends code that pushes ApplicationDomain.currentDomain and returns the same writer, so calls
// can be chained on it.
W& CurrentDomain(W& c) {
  return c.GetLex("flash.system::ApplicationDomain").GetProperty("currentDomain");
}

TEST(LoaderClasses, ApplicationDomainFindsDefinitions) {
  ExpectValues({
      {"a native class",
       [](W& c) { CurrentDomain(c).PushString("flash.display.MovieClip").CallProperty("getDefinition", 1); },
       "[class MovieClip]"},
      {"a package-qualified name with colons",
       [](W& c) { CurrentDomain(c).PushString("flash.display::Sprite").CallProperty("hasDefinition", 1); },
       "true"},
      {"a missing name",
       [](W& c) { CurrentDomain(c).PushString("a.b.Missing").CallProperty("hasDefinition", 1); }, "false"},
      {"null is no name", [](W& c) { CurrentDomain(c).Op(kPushNull).CallProperty("hasDefinition", 1); },
       "false"},
      {"each read is a new domain object",
       [](W& c) {
         // The first read stays on the stack, a second read is compared with it, and === gives
         // false because each read is a new object.
         CurrentDomain(c);
         CurrentDomain(c).Op(kStrictEquals);
       },
       "false"},
      {"a new domain keeps its parent",
       [](W& c) {
         // The current domain is passed as the one constructor argument, and a non-null
         // parentDomain shows it was kept.
         New(
             c, "flash.system::ApplicationDomain", [](W& a) { CurrentDomain(a); }, 1)
             .GetProperty("parentDomain")
             .Op(kPushNull)
             .Op(kStrictEquals);
       },
       "false"},
  });
  const std::string missing =
      RunCode([](W& c) { CurrentDomain(c).PushString("some.pkg.Missing").CallPropVoid("getDefinition", 1); });
  EXPECT_NE(missing.find("ReferenceError: Error #1065: Variable Missing is not defined."), std::string::npos)
      << missing;
}

TEST(LoaderClasses, DisplayObjectsKeepTheirSettings) {
  ExpectValues({
      {"defaults",
       [](W& c) {
         // A new Sprite's mouseEnabled reads true before anything is set.
         New(
             c, "flash.display::Sprite", [](W&) {}, 0)
             .GetProperty("mouseEnabled");
       },
       "true"},
      {"a number default",
       [](W& c) {
         New(
             c, "flash.display::Shape", [](W&) {}, 0)
             .GetProperty("scaleZ");
       },
       "1"},
      {"a set value reads back converted",
       [](W& c) {
         // dup keeps a reference to the sprite, since setproperty consumes the other copy;
         // tabIndex is set from the string "7".
         New(
             c, "flash.display::Sprite", [](W&) {}, 0)
             .Op(kDup)
             .PushString("7")
             .SetProperty("tabIndex");
         // The read uses the sprite that the dup left on the stack and prints 7.
         c.GetProperty("tabIndex");
       },
       "7"},
      // MovieClip is defined before Sprite gains graphics.
      {"subclasses defined earlier inherit later definitions",
       [](W& c) {
         // graphics is found on a MovieClip and prints as [object Graphics].
         New(
             c, "flash.display::MovieClip", [](W&) {}, 0)
             .GetProperty("graphics");
       },
       "[object Graphics]"},
  });
}

}  // namespace
}  // namespace gleam::avm2

// flash.utils.Proxy: a subclass's flash_proxy methods answer every access its traits do not.
#include <gtest/gtest.h>

#include "player/avm2/opcodes.h"
#include "tests/avm2/avm2_test_util.h"

namespace gleam::avm2 {
namespace {

using test_support::AbcAssembler;
using test_support::CodeWriter;

// Used both as the namespace uri of the override traits and as the value expected for
// flash_proxy's uri.
constexpr char kProxyUri[] = "http://www.adobe.com/2006/actionscript/flash/proxy";

// A script defining P, a Proxy whose methods report what they are asked:
//   getProperty(n)      -> "get " + n
//   setProperty(n, v)   traces "set " + n + "=" + v
//   callProperty(n, ...a) -> "call " + n + "(" + a + ")"
//   hasProperty(n)      -> n == "yes"
//   deleteProperty(n)   traces "delete " + n, -> true
//   nextNameIndex(i)    -> i < 2 ? i + 1 : 0;  nextName(i) -> "n" + i;  nextValue(i) -> i * 10
// plus a public `field` trait that the proxy never sees. `body` runs after P is defined.
std::vector<std::uint8_t> ProxyAbc(AbcAssembler& abc, const std::vector<std::uint8_t>& body) {
  // Every override trait below is a QName in proxy_ns.
  const std::uint32_t proxy_ns = abc.Namespace(0x08, kProxyUri);
  // Locals are params + 2: this, the parameters and one more; callProperty, with one declared
  // parameter, gets 3 locals and reads its remaining arguments from local 2.
  auto method = [&](CodeWriter& code, std::uint32_t params, std::uint8_t flags = 0) {
    const std::uint32_t m = abc.Method(params, flags);
    AbcAssembler::Body b;
    b.code = code.Take();
    b.local_count = params + 2;
    abc.SetBody(m, b);
    return m;
  };
  auto override_trait = [&](const char* name, CodeWriter& code, std::uint32_t params,
                            std::uint8_t flags = 0) {
    // The trait kind adds a flag bit to the one that ClassesAbc's plain methods use.
    return AbcAssembler::Trait{abc.QName(proxy_ns, name), 1 | 0x20, 0, 0, method(code, params, flags)};
  };
  CodeWriter get(abc), set(abc), call(abc), has(abc), del(abc), next_index(abc), next_name(abc),
      next_value(abc), ctor(abc), cinit(abc);
  // Adding the name to a string shows how it prints: a public name as its local part, any other as
  // uri::name.
  get.PushString("get ").Op(kGetLocal1).Op(kAdd).Op(kReturnValue);
  set.PushString("set ").Op(kGetLocal1).Op(kAdd).PushString("=").Op(kAdd).Op(kGetLocal2).Op(kAdd).Trace();
  set.Op(kReturnVoid);
  // Local 2 holds the remaining arguments; the array prints as "7" for one argument and as "" for
  // none.
  call.PushString("call ").Op(kGetLocal1).Op(kAdd).PushString("(").Op(kAdd).Op(kGetLocal2).Op(kAdd);
  call.PushString(")").Op(kAdd).Op(kReturnValue);
  // Only the name "yes" is reported as present.
  has.Op(kGetLocal1).PushString("yes").Op(kEquals).Op(kReturnValue);
  del.PushString("delete ").Op(kGetLocal1).Op(kAdd).Trace().Op(kPushTrue).Op(kReturnValue);
  const int done = next_index.NewLabel();
  // Worked steps: i = 0 returns 1, i = 1 returns 2, i = 2 jumps to done and returns 0, which ends
  // the enumeration, so there are two names (n1, n2) and two values (10, 20).
  next_index.Op(kGetLocal1).PushInt(2).Branch(kIfNlt, done);
  next_index.Op(kGetLocal1).Op(kIncrement).Op(kReturnValue);
  next_index.Place(done).PushInt(0).Op(kReturnValue);
  next_name.PushString("n").Op(kGetLocal1).Op(kAdd).Op(kReturnValue);
  next_value.Op(kGetLocal1).PushInt(10).Op(kMultiply).Op(kReturnValue);
  // The constructor calls Proxy's constructor with 0 arguments, written as a separate U30 operand.
  ctor.Op(kGetLocal0).Op(kPushScope).Op(kGetLocal0).Op(kConstructSuper).U30(0).Op(kReturnVoid);
  cinit.Op(kReturnVoid);
  const std::uint32_t name_p = abc.PublicName("P");
  // A slot with the default string "plain"; reading it never reaches getProperty.
  const AbcAssembler::Trait field{abc.PublicName("field"), 0, 0, 0, abc.String("plain"), 0x01};
  // P's base is flash.utils::Proxy, and its traits are field plus the eight overrides.
  const std::uint32_t klass = abc.Class(
      name_p, abc.QName(abc.PackageNamespace("flash.utils"), "Proxy"), method(ctor, 0), method(cinit, 0),
      {field, override_trait("getProperty", get, 1), override_trait("setProperty", set, 2),
       override_trait("callProperty", call, 1, 0x04), override_trait("hasProperty", has, 1),
       override_trait("deleteProperty", del, 1), override_trait("nextNameIndex", next_index, 1),
       override_trait("nextName", next_name, 1), override_trait("nextValue", next_value, 1)},
      {}, 0x00);
  // The class entry names Proxy as P's base.
  return ClassesScriptAbc(abc, {{name_p, klass, abc.QName(abc.PackageNamespace("flash.utils"), "Proxy")}},
                          body);
}

struct ProxyCase {
  const char* name;
  std::function<void(CodeWriter&)> build;  // runs with a new P in local 1
  const char* expected;
};

TEST(Proxy, SubclassMethodsAnswerWhatTraitsDoNot) {
  const std::vector<ProxyCase> cases = {
      {"a missing name is read through getProperty as a QName",
       [](CodeWriter& c) { c.Op(kGetLocal1).GetProperty("missing").Trace(); }, "get missing\n"},
      {"a name in another namespace keeps its uri",
       [](CodeWriter& c) {
         // The x name is in a namespace with the uri my_ns, so getProperty receives a QName that
         // prints as my_ns::x.
         c.Op(kGetLocal1).OpU30(kGetProperty, c.abc().QName(c.abc().Namespace(0x08, "my_ns"), "x")).Trace();
       },
       "get my_ns::x\n"},
      {"a trait is read without the proxy",
       [](CodeWriter& c) { c.Op(kGetLocal1).GetProperty("field").Trace(); }, "plain\n"},
      {"an index is a name too", [](CodeWriter& c) { c.Op(kGetLocal1).PushInt(3).GetIndex().Trace(); },
       "get 3\n"},
      {"writes go to setProperty", [](CodeWriter& c) { c.Op(kGetLocal1).PushInt(5).SetProperty("x"); },
       "set x=5\n"},
      {"calls go to callProperty with their arguments, even for Object's methods",
       [](CodeWriter& c) {
         // Both calls go to callProperty, even the one named toString, and each argument reaches
         // its rest array.
         c.Op(kGetLocal1).PushInt(7).CallProperty("run", 1).Trace();
         c.Op(kGetLocal1).PushInt(8).CallProperty("toString", 1).Trace();
       },
       "call run(7)\ncall toString(8)\n"},
      {"the in operator asks hasProperty, traits included",
       [](CodeWriter& c) {
         // "yes" in P is true, but "field" in P is false: the in operator asks hasProperty even
         // for a name that is a trait.
         c.PushString("yes").Op(kGetLocal1).Op(kIn).Trace();
         c.PushString("field").Op(kGetLocal1).Op(kIn).Trace();
       },
       "true\nfalse\n"},
      {"delete goes to deleteProperty",
       [](CodeWriter& c) { c.Op(kGetLocal1).OpU30(kDeleteProperty, c.abc().PublicName("gone")).Trace(); },
       "delete gone\ntrue\n"},
      {"conversion to a string calls toString through callProperty",
       [](CodeWriter& c) { c.PushString("").Op(kGetLocal1).Op(kAdd).Trace(); }, "call valueOf()\n"},
      {"for-in and for-each enumerate what nextNameIndex, nextName and nextValue give",
       [](CodeWriter& c) {
         // Two passes over fresh locals: the first traces the names from nextName, the second the
         // values from nextValue.
         for (const std::uint8_t op : {kNextName, kNextValue}) {
           c.Op(kGetLocal1).OpU30(kSetLocal, 2).PushInt(0).OpU30(kSetLocal, 3);
           const int top = c.NewLabel(), check = c.NewLabel();
           c.Branch(kJump, check);
           // The loop top is marked with kLabel, as the target of the backward iftrue.
           c.Place(top).Op(kLabel).OpU30(kGetLocal, 2).OpU30(kGetLocal, 3).Op(op).Trace();
           // hasnext2 steps local 3 through nextNameIndex: 0, 1, 2, then 0, which ends the loop.
           c.Place(check).OpU30U30(kHasNext2, 2, 3).Branch(kIfTrue, top);
         }
       },
       "n1\nn2\n10\n20\n"},
  };
  for (const ProxyCase& c : cases) {
    // Each case gets its own assembler and script.
    AbcAssembler abc;
    CodeWriter code(abc);
    // Local 1 holds the new P, which every case's code reads.
    code.GetLex("P").Construct(0).Op(kSetLocal1);
    c.build(code);
    // On failure, the case name is printed with the mismatch.
    EXPECT_EQ(RunAbc(ProxyAbc(abc, code.Take())), c.expected) << c.name;
  }
}

TEST(Proxy, MethodsNotOverriddenThrowTheirErrors) {
  ExpectValues({
      {"getProperty", [](CodeWriter& c) { c.GetLex("flash.utils::Proxy").Construct(0).GetProperty("x"); },
       "Error: Error #2088: The Proxy class does not implement getProperty. It must be overridden by a "
       "subclass.\n\tat global$init()"},
      {"callProperty",
       [](CodeWriter& c) { c.GetLex("flash.utils::Proxy").Construct(0).CallProperty("x", 0); },
       "Error: Error #2090: The Proxy class does not implement callProperty. It must be overridden by a "
       "subclass.\n\tat global$init()"},
      {"the flash_proxy namespace is a definition of flash.utils",
       [](CodeWriter& c) { c.GetLex("flash.utils::flash_proxy").GetProperty("uri"); }, kProxyUri},
  });
}

}  // namespace
}  // namespace gleam::avm2

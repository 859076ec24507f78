// Language rules that scripts observe directly: what a call sees of its caller, what the
// enumeration and call actions do with odd operands, how Delete2 reads paths.
#include <gtest/gtest.h>

#include <functional>

#include "tests/avm1/script_fixture.h"

namespace gleam::avm1::testing {
namespace {

using test_support::ActionAssembler;
using test_support::Op;
using test_support::PushValue;

struct ScriptCase {
  const char* what;
  int version;
  std::function<void(ActionAssembler&)> build;
  const char* expected;
};

ActionAssembler TraceMember(const std::string& object, const std::string& member) {
  ActionAssembler code;
  code.Push({object}).Do(Op::kGetVariable).Push({member}).Do(Op::kGetMember).Do(Op::kTrace);
  return code;
}

void CallByName(ActionAssembler& code, const std::string& name) {
  code.Push({0, name}).Do(Op::kCallFunction).Do(Op::kPop);
}

const ScriptCase kCases[] = {
    {"arguments.caller is the calling script function, null at the top", 8,
     [](ActionAssembler& code) {
       ActionAssembler callee = TraceMember("arguments", "caller");
       ActionAssembler outer;
       CallByName(outer, "g");
       code.DefineFunction("g", {}, callee).DefineFunction("h", {}, outer);
       CallByName(code, "g");
       CallByName(code, "h");
     },
     "null\n[type Function]\n"},
    {"enumerating a non-object leaves only the undefined end marker", 7,
     [](ActionAssembler& code) { code.Push({PushValue::Undefined()}).Do(Op::kEnumerate2).Do(Op::kTrace); },
     "undefined\n"},
    {"a method name that reads as empty calls the object itself", 7,
     [](ActionAssembler& code) {
       ActionAssembler body;
       body.Trace("f called");
       ActionAssembler empty_text;
       empty_text.Push({""}).Do(Op::kReturn);
       code.DefineFunction("f", {}, body);
       code.Push({"o", "toString"}).DefineFunction("", {}, empty_text).Push({1}).Do(Op::kInitObject);
       code.Do(Op::kSetVariable);
       code.Push({0, "f"})
           .Do(Op::kGetVariable)
           .Push({"o"})
           .Do(Op::kGetVariable)
           .Do(Op::kCallMethod)
           .Do(Op::kPop);
       code.Push({0, "f"}).Do(Op::kGetVariable).Push({""}).Do(Op::kCallMethod).Do(Op::kPop);
     },
     "f called\nf called\n"},
    {"Delete2 follows dot and colon paths", 7,
     [](ActionAssembler& code) {
       code.Push({"o", "a", 1, "b", 2, 2}).Do(Op::kInitObject).Do(Op::kSetVariable);
       code.Push({"o.a"}).Do(Op::kDelete2).Do(Op::kTrace);
       code.Push({"o:b"}).Do(Op::kDelete2).Do(Op::kTrace);
       code.Push({"o.c"}).Do(Op::kDelete2).Do(Op::kTrace);
       code.RawBytes(TraceMember("o", "a").Records()).RawBytes(TraceMember("o", "b").Records());
     },
     "true\ntrue\nfalse\nundefined\nundefined\n"},
    {"SWF 4 comparisons give booleans that print as 1 and 0", 4,
     [](ActionAssembler& code) {
       code.Push({1, 2}).Do(Op::kLess).Do(Op::kPushDuplicate).Do(Op::kTrace).Do(Op::kTypeOf).Do(Op::kTrace);
     },
     "1\nboolean\n"},
    {"Object() without a value is a bare object", 7,
     [](ActionAssembler& code) {
       code.Push({"o", 0, "Object"}).Do(Op::kCallFunction).Do(Op::kSetVariable);
       code.TraceVariable("o").RawBytes(TraceMember("o", "__proto__").Records());
       code.Push({true, 1, "Object"}).Do(Op::kCallFunction).Do(Op::kTypeOf).Do(Op::kTrace);
     },
     "[type Object]\nundefined\nobject\n"},
};

TEST(LanguageRulesTest, ScriptsSeeFlashsLanguageRules) {
  for (const ScriptCase& c : kCases) {
    ScriptRig rig(c.version);
    ActionAssembler code;
    c.build(code);
    EXPECT_EQ(rig.Run(code), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace gleam::avm1::testing

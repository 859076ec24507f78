// Language rules that scripts observe directly: what a call sees of its caller, what the
// enumeration and call actions do with odd operands, how Delete2 reads paths.
#include <gtest/gtest.h>

#include <functional>
#include <span>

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

// name = { method: function() { trace("name.method"); return result; } }
void ObjectWithMethod(ActionAssembler& code, const std::string& name, const std::string& method,
                      PushValue result) {
  ActionAssembler body;
  body.Trace(name + "." + method).Push({std::move(result)}).Do(Op::kReturn);
  code.Push({name, method}).DefineFunction("", {}, body).Push({1}).Do(Op::kInitObject).Do(Op::kSetVariable);
}

void TraceBinary(ActionAssembler& code, PushValue a, PushValue b, Op op) {
  code.Push({std::move(a)})
      .Do(Op::kGetVariable)
      .Push({std::move(b)})
      .Do(Op::kGetVariable)
      .Do(op)
      .Do(Op::kTrace);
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
    {"arguments holds the values of the call, and yields to the body's own assignment and delete", 7,
     [](ActionAssembler& code) {
       ActionAssembler body;
       body.SetVariable("x", 9);
       body.Push({"arguments"}).Do(Op::kGetVariable).Push({0}).Do(Op::kGetMember).Do(Op::kTrace);
       body.Push({"arguments", "mine"}).Do(Op::kDefineLocal).TraceVariable("arguments");
       body.Push({"arguments"}).Do(Op::kDelete2).Do(Op::kPop);
       body.Push({"arguments"}).Do(Op::kGetVariable).Do(Op::kTypeOf).Do(Op::kTrace);
       ActionAssembler untouched;
       untouched.Push({"arguments"}).Do(Op::kDelete2).Do(Op::kTrace).TraceVariable("arguments");
       code.DefineFunction("f", {"x"}, body).DefineFunction("g", {}, untouched);
       code.Push({1, 1, "f"}).Do(Op::kCallFunction).Do(Op::kPop);
       CallByName(code, "g");
     },
     "1\nmine\nundefined\ntrue\nundefined\n"},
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

const ScriptCase kConversionCases[] = {
    {"a valueOf that gives an object adds as NaN, and joins text by toString", 7,
     [](ActionAssembler& code) {
       code.Push({"o", 0})
           .Do(Op::kInitObject)
           .Do(Op::kSetVariable)
           .SetVariable("one", 1)
           .SetVariable("x", "x");
       TraceBinary(code, "o", "one", Op::kAdd2);
       TraceBinary(code, "o", "x", Op::kAdd2);
       TraceBinary(code, "o", "one", Op::kLess2);
     },
     "NaN\n[object Object]x\nundefined\n"},
    {"_global inherits nothing: no toString, and it equals undefined", 6,
     [](ActionAssembler& code) {
       code.TraceVariable("_global");
       code.Push({"_global"})
           .Do(Op::kGetVariable)
           .Push({PushValue::Undefined()})
           .Do(Op::kEquals2)
           .Do(Op::kTrace);
       code.SetVariable("one", 1);
       TraceBinary(code, "one", "_global", Op::kGreater);
     },
     "[type Object]\ntrue\ntrue\n"},
    {"a toString that gives no string leaves the type name", 7,
     [](ActionAssembler& code) {
       ObjectWithMethod(code, "o", "toString", 5);
       code.TraceVariable("o");
     },
     "o.toString\n[type Object]\n"},
    {"SWF 5 compares two objects by their values", 5,
     [](ActionAssembler& code) {
       code.Push({"a", 1, 1, "Number"}).Do(Op::kNewObject).Do(Op::kSetVariable);
       code.Push({"b", 1, 1, "Number"}).Do(Op::kNewObject).Do(Op::kSetVariable);
       TraceBinary(code, "a", "b", Op::kEquals2);
     },
     "true\n"},
    {"SWF 6 compares two objects by identity", 6,
     [](ActionAssembler& code) {
       code.Push({"a", 1, 1, "Number"}).Do(Op::kNewObject).Do(Op::kSetVariable);
       code.Push({"b", 1, 1, "Number"}).Do(Op::kNewObject).Do(Op::kSetVariable);
       TraceBinary(code, "a", "b", Op::kEquals2);
     },
     "false\n"},
    {"SWF 4 actions convert add and less first to last, subtract and equals last to first", 8,
     [](ActionAssembler& code) {
       ObjectWithMethod(code, "a", "valueOf", 1);
       ObjectWithMethod(code, "b", "valueOf", 2);
       TraceBinary(code, "a", "b", Op::kAdd);
       TraceBinary(code, "a", "b", Op::kLess);
       TraceBinary(code, "a", "b", Op::kSubtract);
       TraceBinary(code, "a", "b", Op::kEquals);
     },
     "a.valueOf\nb.valueOf\n3\na.valueOf\nb.valueOf\ntrue\nb.valueOf\na.valueOf\n-1\nb.valueOf\na."
     "valueOf\nfalse\n"},
    {"a Date joins text by toString from SWF 6", 6,
     [](ActionAssembler& code) {
       ActionAssembler text, number;
       text.Push({"text"}).Do(Op::kReturn);
       number.Push({7}).Do(Op::kReturn);
       code.Push({"d", 0, "Date"}).Do(Op::kNewObject).Do(Op::kSetVariable);
       code.Push({"d"})
           .Do(Op::kGetVariable)
           .Push({"toString"})
           .DefineFunction("", {}, text)
           .Do(Op::kSetMember);
       code.Push({"d"})
           .Do(Op::kGetVariable)
           .Push({"valueOf"})
           .DefineFunction("", {}, number)
           .Do(Op::kSetMember);
       code.SetVariable("x", "x");
       TraceBinary(code, "x", "d", Op::kAdd2);
       TraceBinary(code, "d", "x", Op::kAdd2);
     },
     "xtext\ntextx\n"},
};

void ExpectOutputs(std::span<const ScriptCase> cases) {
  for (const ScriptCase& c : cases) {
    ScriptRig rig(c.version);
    ActionAssembler code;
    c.build(code);
    EXPECT_EQ(rig.Run(code), c.expected) << c.what;
  }
}

TEST(LanguageRulesTest, ScriptsSeeFlashsLanguageRules) {
  ExpectOutputs(kCases);
}

TEST(LanguageRulesTest, ConversionsFollowFlashAndTheMoviesVersion) {
  ExpectOutputs(kConversionCases);
}

}  // namespace
}  // namespace gleam::avm1::testing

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

// Each case builds its script into an empty assembler. ExpectOutputs then compares the full trace
// output of one run at the case's version.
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
  // The zero pushed before the name is the argument count. The Pop drops the call's return value,
  // so nothing is left on the stack.
  code.Push({0, name}).Do(Op::kCallFunction).Do(Op::kPop);
}

// name = { method: function() { trace("name.method"); return result; } }
void ObjectWithMethod(ActionAssembler& code, const std::string& name, const std::string& method,
                      PushValue result) {
  ActionAssembler body;
  body.Trace(name + "." + method).Push({std::move(result)}).Do(Op::kReturn);
  // The stack holds the name, then the key, then the function. InitObject with one pair builds
  // {method: fn}, and SetVariable stores it under the name.
  code.Push({name, method}).DefineFunction("", {}, body).Push({1}).Do(Op::kInitObject).Do(Op::kSetVariable);
}

// Both operands are names read with GetVariable, not the values themselves. Callers therefore pass
// variable names, and a is read before b.
void TraceBinary(ActionAssembler& code, PushValue a, PushValue b, Op op) {
  code.Push({std::move(a)})
      .Do(Op::kGetVariable)
      .Push({std::move(b)})
      .Do(Op::kGetVariable)
      .Do(op)
      .Do(Op::kTrace);
}

const ScriptCase kCases[] = {
    {"a function body in an SWF 4 movie follows SWF 5's rules", 4,
     [](ActionAssembler& code) {
       ActionAssembler body;
       // The body divides 4 by 0 inside a function defined in an SWF 4 movie and traces Infinity.
       // The same division at the top level traces #ERROR#.
       body.Push({4, 0}).Do(Op::kDivide).Do(Op::kTrace);
       code.DefineFunction("f", {}, body);
       CallByName(code, "f");
       code.Push({4, 0}).Do(Op::kDivide).Do(Op::kTrace);
     },
     "Infinity\n#ERROR#\n"},
    {"an uncaught exception is written to the trace log", 8,
     [](ActionAssembler& code) { code.Push({"Oh no!"}).Do(Op::kThrow).Trace("not reached"); },
     "Warning: Uncaught exception, Oh no!\n"},
    {"a dotted path goes on to the next scope that has the member", 8,
     [](ActionAssembler& code) {
       // This builds _global.a = {b: {c: "global"}}. The timeline's own a is {b: {}}, so a.b.c is
       // missing on the timeline and is found through _global.
       code.Push({"_global"}).Do(Op::kGetVariable).Push({"a", "b", "c", "global", 1}).Do(Op::kInitObject);
       code.Push({1}).Do(Op::kInitObject).Do(Op::kSetMember);
       code.Push({"a", "b", 0}).Do(Op::kInitObject).Push({1}).Do(Op::kInitObject).Do(Op::kSetVariable);
       code.TraceVariable("a.b.c");
     },
     "global\n"},
    {"var outside functions: an inherited member neither stops nor takes it", 8,
     [](ActionAssembler& code) {
       // This builds o = {__proto__: {p: "inherited"}}. Inside With(o), p reads as o's inherited
       // member, while DefineLocal's "local" lands on the timeline and is traced after the With.
       code.Push({"o", "__proto__", "p", "inherited", 1}).Do(Op::kInitObject).Push({1});
       code.Do(Op::kInitObject).Do(Op::kSetVariable);
       code.Push({"o"}).Do(Op::kGetVariable);
       ActionAssembler body;
       body.Push({"p", "local"}).Do(Op::kDefineLocal).TraceVariable("p");
       code.With(body);
       code.TraceVariable("p");
       code.Push({"_root"}).Do(Op::kGetVariable).Push({"q", "proto", 1}).Do(Op::kInitObject);
       // StackSwap turns the stack from _root, {q: "proto"}, "__proto__" into _root, "__proto__",
       // {q: "proto"}, so SetMember sets _root.__proto__.
       code.Push({"__proto__"}).Do(Op::kStackSwap).Do(Op::kSetMember);
       // DefineLocal2 declares q with no value. q still reads as the inherited "proto", so the
       // declaration makes no own member that hides it.
       code.Push({"q"}).Do(Op::kDefineLocal2).TraceVariable("q");
     },
     "inherited\nlocal\nproto\n"},
    {"a script function's prototype cannot be deleted", 8,
     [](ActionAssembler& code) {
       code.DefineFunction("f", {}, ActionAssembler());
       code.Push({"f"}).Do(Op::kGetVariable).Push({"prototype"}).Do(Op::kDelete).Do(Op::kTrace);
     },
     "false\n"},
    {"InitArray with a count past 2^31 makes nothing and takes nothing", 8,
     [](ActionAssembler& code) {
       // 4294967297 is 2^32 + 1. InitArray pushes undefined and leaves "a" on the stack, so the
       // two Traces print undefined and then a.
       code.Push({"a", 4294967297.0}).Do(Op::kInitArray).Do(Op::kTrace).Do(Op::kTrace);
     },
     "undefined\na\n"},
    {"a prototype loop ends the script", 8,
     [](ActionAssembler& code) {
       code.Push({"a", 0}).Do(Op::kInitObject).Do(Op::kSetVariable);
       // a.__proto__ = a makes a one-object loop. The expected empty output shows that reading a.x
       // ends the whole script, including the final trace.
       code.Push({"a"}).Do(Op::kGetVariable).Push({"__proto__", "a"}).Do(Op::kGetVariable).Do(Op::kSetMember);
       code.Push({"a"}).Do(Op::kGetVariable).Push({"x"}).Do(Op::kGetMember).Do(Op::kTrace);
       code.Trace("not reached");
     },
     ""},
    {"a property index is truncated toward zero", 8,
     [](ActionAssembler& code) {
       // -0.8 truncates to property index 0 of the target "". typeof of what comes back is number.
       code.Push({"", -0.8}).Do(Op::kGetProperty).Do(Op::kTypeOf).Do(Op::kTrace);
     },
     "number\n"},
    {"this is a variable: an assignment shadows it where it lands", 8,
     [](ActionAssembler& code) {
       ActionAssembler body;
       body.Push({"this"}).Do(Op::kGetVariable).Do(Op::kTypeOf).Do(Op::kTrace);
       // Inside f, this first reads as the clip. After the assignment it reads 1234, while the
       // timeline's own "test" is traced unchanged after the call.
       body.SetVariable("this", 1234).TraceVariable("this");
       code.DefineFunction("f", {}, body);
       code.SetVariable("this", "test").TraceVariable("this");
       CallByName(code, "f");
       code.TraceVariable("this");
     },
     "test\nmovieclip\n1234\ntest\n"},
    {"a function whose this went to a register sees no this in SWF 5", 5,
     [](ActionAssembler& code) {
       ActionAssembler body;
       body.Push({"this"}).Do(Op::kGetVariable).Do(Op::kTypeOf).Do(Op::kTrace);
       // With these flags in SWF 5, the name this read as a variable comes back undefined.
       code.DefineFunction2("f", {}, 2, 0x01, body);
       CallByName(code, "f");
     },
     "undefined\n"},
    {"a function whose this went to a register sees its timeline from SWF 6", 6,
     [](ActionAssembler& code) {
       ActionAssembler body;
       body.Push({"this"}).Do(Op::kGetVariable).Do(Op::kTypeOf).Do(Op::kTrace);
       code.DefineFunction2("f", {}, 2, 0x01, body);
       // f runs under new here, yet the variable this traces movieclip, the timeline's type, not
       // the new object's.
       code.Push({0, "f"}).Do(Op::kNewObject).Do(Op::kPop);
     },
     "movieclip\n"},
    {"a register both preloaded and suppressed stays undefined; a missing parent takes none", 8,
     [](ActionAssembler& code) {
       ActionAssembler body;
       // The traces come out as undefined, object, undefined. Register 1 holds the suppressed
       // this. The missing _parent takes no register, so _global moves into register 2 and
       // register 3 stays empty.
       for (int r = 1; r <= 3; ++r) body.Push({PushValue::Register(r)}).Do(Op::kTypeOf).Do(Op::kTrace);
       // preload and suppress this; preload _parent (the root has none) and _global
       code.DefineFunction2("f", {}, 4, 0x01 | 0x02 | 0x80 | 0x100, body);
       CallByName(code, "f");
     },
     "undefined\nobject\nundefined\n"},
    {"super() called by name runs the constructor the class extends", 7,
     [](ActionAssembler& code) {
       ActionAssembler base, derived;
       base.Trace("Base");
       derived.Push({0, "super"}).Do(Op::kCallFunction).Do(Op::kPop).Trace("Derived");
       code.DefineFunction("Base", {}, base).DefineFunction("Derived", {}, derived);
       // Extends must run before the new, so the name super inside Derived can reach Base.
       code.Push({"Derived"}).Do(Op::kGetVariable).Push({"Base"}).Do(Op::kGetVariable).Do(Op::kExtends);
       code.Push({0, "Derived"}).Do(Op::kNewObject).Do(Op::kPop);
     },
     "Base\nDerived\n"},
    {"super of an object's own method starts above the object's prototype", 8,
     [](ActionAssembler& code) {
       ActionAssembler body;
       body.Push({"super"}).Do(Op::kGetVariable).Do(Op::kTrace);
       code.Push({"o", "f"}).DefineFunction("", {}, body).Push({1}).Do(Op::kInitObject).Do(Op::kSetVariable);
       // The zero is the argument count of the call o.f(). The value traced for super prints as
       // [type Object].
       code.Push({0, "o"}).Do(Op::kGetVariable).Push({"f"}).Do(Op::kCallMethod).Do(Op::kPop);
     },
     "[type Object]\n"},
    {"ASnew tells a function whether new runs it", 8,
     [](ActionAssembler& code) {
       ActionAssembler body;
       // ASnative is called with the two 2s as its count and first argument plus the 0 below them.
       // The bottom 0 is left on the stack as the argument count for the CallMethod. An undefined
       // method name calls the function ASnative returned.
       body.Push({0, 0, 2, 2, "ASnative"}).Do(Op::kCallFunction).Push({PushValue::Undefined()});
       body.Do(Op::kCallMethod).Do(Op::kTrace);
       code.DefineFunction("f", {}, body);
       CallByName(code, "f");
       code.Push({0, "f"}).Do(Op::kNewObject).Do(Op::kPop);
     },
     "false\ntrue\n"},
    {"ASSetNative hangs numbered natives on names, a leading digit naming the version", 7,
     [](ActionAssembler& code) {
       code.Push({"o", 0}).Do(Op::kInitObject).Do(Op::kSetVariable);
       // The call is ASSetNative(o, 100, "a,6b,8c,2d", 0). The expected output shows that the
       // native on a turns "&" into "%26" and the one on b turns "%41" into "A". c needs SWF 8 and
       // stays hidden in this SWF 7 movie. No member is named "2d", because the digit is read as a
       // version.
       code.Push({0, "a,6b,8c,2d", 100, "o"}).Do(Op::kGetVariable).Push({4, "ASSetNative"});
       code.Do(Op::kCallFunction).Do(Op::kPop);
       code.Push({"&", 1, "o"}).Do(Op::kGetVariable).Push({"a"}).Do(Op::kCallMethod).Do(Op::kTrace);
       code.Push({"%41", 1, "o"}).Do(Op::kGetVariable).Push({"b"}).Do(Op::kCallMethod).Do(Op::kTrace);
       for (const char* name : {"c", "2d"}) code.RawBytes(TraceMember("o", name).Records());
     },
     "%26\nA\nundefined\nundefined\n"},
    {"arguments.caller is the calling script function, null at the top", 8,
     [](ActionAssembler& code) {
       // The callee traces arguments.caller. Called from the top it traces null. Called through h
       // it traces h, which prints as [type Function].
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
       // x becomes 9, but arguments[0] still traces the 1 that was passed. The arguments object
       // holds the values of the call, not live parameters.
       body.SetVariable("x", 9);
       body.Push({"arguments"}).Do(Op::kGetVariable).Push({0}).Do(Op::kGetMember).Do(Op::kTrace);
       body.Push({"arguments", "mine"}).Do(Op::kDefineLocal).TraceVariable("arguments");
       // After DefineLocal made a local arguments, Delete2 removes it, and the name then reads as
       // undefined instead of falling back to the call's values.
       body.Push({"arguments"}).Do(Op::kDelete2).Do(Op::kPop);
       body.Push({"arguments"}).Do(Op::kGetVariable).Do(Op::kTypeOf).Do(Op::kTrace);
       ActionAssembler untouched;
       // In g, Delete2 of arguments, never assigned, returns true, and the name then reads
       // undefined.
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
       // The toString of o returns "". Using o as a method name therefore calls f itself, just as
       // the literal "" name does below.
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
       // InitObject with two pairs builds o = {a: 1, b: 2}. Delete2 then resolves "o.a" and "o:b"
       // to those members. It returns false for the missing c.
       code.Push({"o", "a", 1, "b", 2, 2}).Do(Op::kInitObject).Do(Op::kSetVariable);
       code.Push({"o.a"}).Do(Op::kDelete2).Do(Op::kTrace);
       code.Push({"o:b"}).Do(Op::kDelete2).Do(Op::kTrace);
       code.Push({"o.c"}).Do(Op::kDelete2).Do(Op::kTrace);
       code.RawBytes(TraceMember("o", "a").Records()).RawBytes(TraceMember("o", "b").Records());
     },
     "true\ntrue\nfalse\nundefined\nundefined\n"},
    {"SWF 4 comparisons give booleans that print as 1 and 0", 4,
     [](ActionAssembler& code) {
       // The duplicate lets one result be both printed (1) and typed (boolean).
       code.Push({1, 2}).Do(Op::kLess).Do(Op::kPushDuplicate).Do(Op::kTrace).Do(Op::kTypeOf).Do(Op::kTrace);
     },
     "1\nboolean\n"},
    {"Object() without a value is a bare object", 7,
     [](ActionAssembler& code) {
       code.Push({"o", 0, "Object"}).Do(Op::kCallFunction).Do(Op::kSetVariable);
       code.TraceVariable("o").RawBytes(TraceMember("o", "__proto__").Records());
       // With one argument, Object(true) gives a value whose typeof is object. With no argument
       // the result has no __proto__.
       code.Push({true, 1, "Object"}).Do(Op::kCallFunction).Do(Op::kTypeOf).Do(Op::kTrace);
     },
     "[type Object]\nundefined\nobject\n"},
};

const ScriptCase kConversionCases[] = {
    {"a valueOf that gives an object adds as NaN, and joins text by toString", 7,
     [](ActionAssembler& code) {
       // o = {} has no valueOf of its own that gives a primitive. So o + 1 traces NaN, o + "x"
       // joins "[object Object]x", and o < 1 gives undefined.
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
       // The expectations show _global == undefined is true and one > _global is true. Both
       // results follow from _global inheriting nothing.
       TraceBinary(code, "one", "_global", Op::kGreater);
     },
     "[type Object]\ntrue\ntrue\n"},
    {"a toString that gives no string leaves the type name", 7,
     [](ActionAssembler& code) {
       // The toString runs, which its trace shows, but it returns 5. The object still prints as
       // its type name.
       ObjectWithMethod(code, "o", "toString", 5);
       code.TraceVariable("o");
     },
     "o.toString\n[type Object]\n"},
    {"SWF 5 compares two objects by their values", 5,
     [](ActionAssembler& code) {
       code.Push({"a", 1, 1, "Number"}).Do(Op::kNewObject).Do(Op::kSetVariable);
       code.Push({"b", 1, 1, "Number"}).Do(Op::kNewObject).Do(Op::kSetVariable);
       // Both are new Number(1). This SWF 5 case compares them by value and traces true; the SWF 6
       // case below compares the same pair by identity.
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
       // These SWF 4 actions run in an SWF 8 movie. Add and Less call a.valueOf before b.valueOf,
       // while Subtract and Equals call b's first. Each pair of valueOf traces shows the order.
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
       // d gets its own toString ("text") and valueOf (7). Both additions in SWF 6 trace text,
       // never 7.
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

// Each case gets a fresh rig at its own version, so no case sees another's variables. A mismatch
// is labelled with the case's description.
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

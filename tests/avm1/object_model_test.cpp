// Properties, prototypes, constructors, accessors, watchers and enumeration.
#include <gtest/gtest.h>

#include "tests/avm1/script_fixture.h"

namespace gleam::avm1::testing {
namespace {

using test_support::ActionAssembler;
using test_support::Op;
using test_support::PushValue;

// Runs `setup` on a version-`v` engine and traces `expression` lines given as variable paths.
std::string Eval(int version, const ActionAssembler& setup) {
  // A fresh rig per call means the two runs of one assembler in a test share no variables. The
  // result is all trace output of the run.
  ScriptRig rig(version);
  return rig.Run(setup);
}

TEST(ObjectModelTest, NamesIgnoreCaseBeforeSwf7) {
  ActionAssembler code;
  // The name is set as "Value" and read as "value". SWF 6 finds it (1); SWF 7 treats the names as
  // different (undefined).
  code.SetVariable("Value", 1).TraceVariable("value");
  EXPECT_EQ(Eval(6, code), "1\n");
  EXPECT_EQ(Eval(7, code), "undefined\n");
}

TEST(ObjectModelTest, ConstructorsPrototypesAndInstanceOf) {
  // function C() { this.a = 1; }  C.prototype.b = 2;  o = new C();
  ActionAssembler ctor;
  ctor.Push({"this"}).Do(Op::kGetVariable).Push({"a", 1}).Do(Op::kSetMember);
  ActionAssembler code;
  code.DefineFunction("C", {}, ctor);
  code.Push({"C"})
      .Do(Op::kGetVariable)
      .Push({"prototype"})
      .Do(Op::kGetMember)
      .Push({"b", 2})
      .Do(Op::kSetMember);
  // new C() runs the constructor, which sets the own member a. b is reached through C.prototype.
  code.Push({"o", 0, "C"}).Do(Op::kNewObject).Do(Op::kSetVariable);
  code.Push({"o"}).Do(Op::kGetVariable).Push({"a"}).Do(Op::kGetMember).Do(Op::kTrace);
  code.Push({"o"}).Do(Op::kGetVariable).Push({"b"}).Do(Op::kGetMember).Do(Op::kTrace);
  code.Push({"o"}).Do(Op::kGetVariable).Push({"C"}).Do(Op::kGetVariable).Do(Op::kInstanceOf).Do(Op::kTrace);
  code.Push({"o"})
      .Do(Op::kGetVariable)
      .Push({"Object"})
      .Do(Op::kGetVariable)
      .Do(Op::kInstanceOf)
      .Do(Op::kTrace);
  // __constructor__ of o is compared with C by strict equality and must be the same function.
  code.Push({"o"}).Do(Op::kGetVariable).Push({"__constructor__"}).Do(Op::kGetMember);
  code.Push({"C"}).Do(Op::kGetVariable).Do(Op::kStrictEquals).Do(Op::kTrace);
  EXPECT_EQ(Eval(7, code), "1\n2\ntrue\ntrue\ntrue\n");
}

TEST(ObjectModelTest, ExtendsAndSuperReachTheParentClass) {
  // function A(x) { this.x = x; }  A.prototype.m = function () { return "A.m"; };
  // function B() { super(7); }  B extends A;  B.prototype.m = function () { return "B>" + super.m(); }
  ActionAssembler a_ctor;
  a_ctor.Push({"this"}).Do(Op::kGetVariable).Push({"x", "x"}).Do(Op::kGetVariable).Do(Op::kSetMember);
  ActionAssembler a_m;
  a_m.Push({"A.m"}).Do(Op::kReturn);
  ActionAssembler b_ctor;
  // The stack gets 7 and a count of 1, then super. The undefined name makes CallMethod call super
  // itself as super(7), which runs A's constructor and sets x.
  b_ctor.Push({7, 1, "super"})
      .Do(Op::kGetVariable)
      .Push({PushValue::Undefined()})
      .Do(Op::kCallMethod)
      .Do(Op::kPop);
  ActionAssembler b_m;
  // The zero is super.m's argument count. "B>" waits under the call for Add2.
  b_m.Push({"B>", 0, "super"})
      .Do(Op::kGetVariable)
      .Push({"m"})
      .Do(Op::kCallMethod)
      .Do(Op::kAdd2)
      .Do(Op::kReturn);
  ActionAssembler code;
  code.DefineFunction("A", {"x"}, a_ctor).DefineFunction("B", {}, b_ctor);
  code.Push({"A"}).Do(Op::kGetVariable).Push({"prototype"}).Do(Op::kGetMember).Push({"m"});
  code.DefineFunction("", {}, a_m).Do(Op::kSetMember);
  // Extends runs before B.prototype.m is set, so B's own m is added to the prototype Extends made.
  code.Push({"B"}).Do(Op::kGetVariable).Push({"A"}).Do(Op::kGetVariable).Do(Op::kExtends);
  code.Push({"B"}).Do(Op::kGetVariable).Push({"prototype"}).Do(Op::kGetMember).Push({"m"});
  code.DefineFunction("", {}, b_m).Do(Op::kSetMember);
  code.Push({"o", 0, "B"}).Do(Op::kNewObject).Do(Op::kSetVariable);
  code.Push({"o"}).Do(Op::kGetVariable).Push({"x"}).Do(Op::kGetMember).Do(Op::kTrace);
  code.Push({0, "o"}).Do(Op::kGetVariable).Push({"m"}).Do(Op::kCallMethod).Do(Op::kTrace);
  code.Push({"o"}).Do(Op::kGetVariable).Push({"A"}).Do(Op::kGetVariable).Do(Op::kInstanceOf).Do(Op::kTrace);
  EXPECT_EQ(Eval(7, code), "7\nB>A.m\ntrue\n");
}

TEST(ObjectModelTest, FlagsHideProtectAndFreezeProperties) {
  // o = {a: 1, b: 2, c: 3}; ASSetPropFlags(o, "a", 1); ASSetPropFlags(o, "b", 2); ASSetPropFlags(o, ["c"],
  // 4);
  ActionAssembler code;
  // With three pairs, InitObject builds o = {a: 1, b: 2, c: 3}.
  code.Push({"o", "a", 1, "b", 2, "c", 3, 3}).Do(Op::kInitObject).Do(Op::kSetVariable);
  // The call is ASSetPropFlags(o, "a", 1): the arguments are pushed last first, then the count 3.
  code.Push({1, "a", "o"})
      .Do(Op::kGetVariable)
      .Push({3, "ASSetPropFlags"})
      .Do(Op::kCallFunction)
      .Do(Op::kPop);
  code.Push({2, "b", "o"})
      .Do(Op::kGetVariable)
      .Push({3, "ASSetPropFlags"})
      .Do(Op::kCallFunction)
      .Do(Op::kPop);
  // c is named through a one-element array built by InitArray, not a string.
  code.Push({4, "c", 1}).Do(Op::kInitArray).Push({"o"}).Do(Op::kGetVariable);
  code.Push({3, "ASSetPropFlags"}).Do(Op::kCallFunction).Do(Op::kPop);
  // for (k in o) trace(k);
  code.Push({"o"}).Do(Op::kEnumerate).Label("next").Do(Op::kPushDuplicate).Push({PushValue::Null()});
  code.Do(Op::kEquals2).If("done").Do(Op::kTrace).Jump("next").Label("done").Do(Op::kPop);
  code.Push({"o"}).Do(Op::kGetVariable).Push({"b"}).Do(Op::kDelete).Do(Op::kTrace);
  code.Push({"o"}).Do(Op::kGetVariable).Push({"a"}).Do(Op::kDelete).Do(Op::kTrace);
  code.Push({"o"}).Do(Op::kGetVariable).Push({"c", 9}).Do(Op::kSetMember);
  code.Push({"o"}).Do(Op::kGetVariable).Push({"c"}).Do(Op::kGetMember).Do(Op::kTrace);
  // InitObject creates the last pair first; for..in gives the newest property first.
  EXPECT_EQ(Eval(7, code), "b\nc\nfalse\ntrue\n3\n");
}

TEST(ObjectModelTest, VersionFlagsHidePropertiesFromOlderMovies) {
  struct VersionCase {
    int flags, version;
    const char* expected;
  };
  // 128: SWF 6 and later; 256: every version but SWF 6; 1024: SWF 7 and later.
  const VersionCase cases[] = {{128, 5, "undefined\n"}, {128, 6, "1\n"},          {256, 5, "1\n"},
                               {256, 6, "undefined\n"}, {256, 7, "1\n"},          {1024, 6, "undefined\n"},
                               {1024, 7, "1\n"},        {16384, 9, "undefined\n"}};
  // Each case builds a fresh object, so one case's flags cannot affect another.
  for (const VersionCase& c : cases) {
    // ASSetPropFlags(o, "p", flags)
    ActionAssembler code;
    code.Push({"o", "p", 1, 1}).Do(Op::kInitObject).Do(Op::kSetVariable);
    code.Push({c.flags, "p", "o"})
        .Do(Op::kGetVariable)
        .Push({3, "ASSetPropFlags"})
        .Do(Op::kCallFunction)
        .Do(Op::kPop);
    code.Push({"o"}).Do(Op::kGetVariable).Push({"p"}).Do(Op::kGetMember).Do(Op::kTrace);
    EXPECT_EQ(Eval(c.version, code), c.expected) << c.flags << " in SWF " << c.version;
  }
}

TEST(ObjectModelTest, AHiddenPropertyIsStillOwnedEnumeratedReplacedAndDeleted) {
  ActionAssembler code;
  code.Push({"o", "p", 1, 1}).Do(Op::kInitObject).Do(Op::kSetVariable);
  code.Push({1024, "p", "o"})
      .Do(Op::kGetVariable)
      .Push({3, "ASSetPropFlags"})
      .Do(Op::kCallFunction)
      .Do(Op::kPop);
  // The test calls o.hasOwnProperty("p") with one argument. It traces true although flag 1024
  // hides p from reading in SWF 6.
  code.Push({"p", 1, "o"}).Do(Op::kGetVariable).Push({"hasOwnProperty"}).Do(Op::kCallMethod).Do(Op::kTrace);
  // Enumerate2 still yields p. The Trace prints that single name and the Pop removes the end
  // marker under it.
  code.Push({"o"}).Do(Op::kGetVariable).Do(Op::kEnumerate2).Do(Op::kTrace).Do(Op::kPop);
  // Setting p while it is hidden replaces it, and the new value then reads back in SWF 6.
  code.Push({"o"}).Do(Op::kGetVariable).Push({"p", "new"}).Do(Op::kSetMember);
  code.Push({"o"}).Do(Op::kGetVariable).Push({"p"}).Do(Op::kGetMember).Do(Op::kTrace);
  code.Push({1024, "p", "o"})
      .Do(Op::kGetVariable)
      .Push({3, "ASSetPropFlags"})
      .Do(Op::kCallFunction)
      .Do(Op::kPop);
  // Delete of the again-hidden p returns true.
  code.Push({"o"}).Do(Op::kGetVariable).Push({"p"}).Do(Op::kDelete).Do(Op::kTrace);
  EXPECT_EQ(Eval(6, code), "true\np\nnew\ntrue\n");
}

TEST(ObjectModelTest, AccessorsWatchersAndResolve) {
  // o.addProperty("p", function () { return "got"; }, function (v) { trace("set " + v); });
  ActionAssembler getter, setter, watcher, resolver;
  getter.Push({"got"}).Do(Op::kReturn);
  setter.Push({"set "}).Push({"v"}).Do(Op::kGetVariable).Do(Op::kAdd2).Do(Op::kTrace);
  watcher.Push({"n"}).Do(Op::kGetVariable).Push({10}).Do(Op::kMultiply).Do(Op::kReturn);
  resolver.Push({"resolved "}).Push({"name"}).Do(Op::kGetVariable).Do(Op::kAdd2).Do(Op::kReturn);
  ActionAssembler code;
  code.Push({"o", 0, "Object"}).Do(Op::kNewObject).Do(Op::kSetVariable);
  // The stack leads to o.addProperty("p", getter, setter). The setter is pushed first because it
  // is the last argument.
  code.DefineFunction("", {"v"}, setter)
      .DefineFunction("", {}, getter)
      .Push({"p", 3, "o"})
      .Do(Op::kGetVariable);
  code.Push({"addProperty"}).Do(Op::kCallMethod).Do(Op::kPop);
  code.Push({"o"}).Do(Op::kGetVariable).Push({"p"}).Do(Op::kGetMember).Do(Op::kTrace);
  code.Push({"o"}).Do(Op::kGetVariable).Push({"p", 5}).Do(Op::kSetMember);
  // This is o.watch("w", watcher). The watcher's return value is what gets stored: setting 4 gives
  // n * 10 = 40.
  code.DefineFunction("", {"k", "old", "n"}, watcher).Push({"w", 2, "o"}).Do(Op::kGetVariable);
  code.Push({"watch"}).Do(Op::kCallMethod).Do(Op::kPop);
  code.Push({"o"}).Do(Op::kGetVariable).Push({"w", 4}).Do(Op::kSetMember);
  code.Push({"o"}).Do(Op::kGetVariable).Push({"w"}).Do(Op::kGetMember).Do(Op::kTrace);
  // __resolve answers a read of the missing member zz with "resolved zz".
  code.Push({"o"}).Do(Op::kGetVariable).Push({"__resolve"}).DefineFunction("", {"name"}, resolver);
  code.Do(Op::kSetMember).Push({"o"}).Do(Op::kGetVariable).Push({"zz"}).Do(Op::kGetMember).Do(Op::kTrace);
  EXPECT_EQ(Eval(7, code), "got\nset 5\n40\nresolved zz\n");
}

TEST(ObjectModelTest, TypeofAndConversionsOfTheWrappers) {
  struct Case {
    int version;
    std::vector<PushValue> push;
    const char* expected;
  } cases[] = {
      {7, {PushValue::Undefined()}, "undefined"},
      {6, {PushValue::Null()}, "null"},
      {7, {1.5}, "number"},
      {7, {"s"}, "string"},
      {7, {true}, "boolean"},
  };
  // Each case gets its own rig at its version, and traces the typeof of one pushed primitive.
  for (const Case& c : cases) {
    ActionAssembler code;
    code.Push(c.push).Do(Op::kTypeOf).Do(Op::kTrace);
    EXPECT_EQ(Eval(c.version, code), std::string(c.expected) + "\n");
  }
  ActionAssembler boxed;
  boxed.Push({true, 1, "Boolean"}).Do(Op::kNewObject).Do(Op::kPushDuplicate).Do(Op::kTypeOf).Do(Op::kTrace);
  // StackSwap moves the boxed Boolean above the argument count 0, so toString is called on it with
  // no arguments.
  boxed.Push({0}).Do(Op::kStackSwap).Push({"toString"}).Do(Op::kCallMethod).Do(Op::kTrace);
  // The first NewObject call builds new Number(255). Then toString is called with the one argument
  // 16 and gives "ff".
  boxed.Push({16, 1, 255, 1, "Number"})
      .Do(Op::kNewObject)
      .Push({"toString"})
      .Do(Op::kCallMethod)
      .Do(Op::kTrace);
  EXPECT_EQ(Eval(7, boxed), "object\ntrue\nff\n");
}

TEST(ObjectModelTest, ForInGivesThePrototypesNamesFirstAndEachObjectsNewestFirst) {
  // p.x = 1; p.y = 2; o.__proto__ = p; o.z = 3; o.x = 4; for (k in o) trace(k);
  ActionAssembler code;
  code.Push({"p", 0, "Object"}).Do(Op::kNewObject).Do(Op::kSetVariable);
  code.Push({"o", 0, "Object"}).Do(Op::kNewObject).Do(Op::kSetVariable);
  code.Push({"p"}).Do(Op::kGetVariable).Push({"x", 1}).Do(Op::kSetMember);
  code.Push({"p"}).Do(Op::kGetVariable).Push({"y", 2}).Do(Op::kSetMember);
  code.Push({"o"}).Do(Op::kGetVariable).Push({"__proto__", "p"}).Do(Op::kGetVariable).Do(Op::kSetMember);
  code.Push({"o"}).Do(Op::kGetVariable).Push({"z", 3}).Do(Op::kSetMember);
  code.Push({"o"}).Do(Op::kGetVariable).Push({"x", 4}).Do(Op::kSetMember);
  code.Push({"o"}).Do(Op::kEnumerate).Label("next").Do(Op::kPushDuplicate).Push({PushValue::Null()});
  code.Do(Op::kEquals2).If("done").Do(Op::kTrace).Jump("next").Label("done").Do(Op::kPop);
  // p's names come first, newest first (y, then x), then o's own z. o's own x shares a name with
  // p's and is listed once.
  EXPECT_EQ(Eval(7, code), "y\nx\nz\n");
}

// Adds one to the variable `counter` (a timeline variable of the root).
ActionAssembler& Count(ActionAssembler& code, const std::string& counter) {
  // Returns the assembler, so callers can chain more actions onto the increment.
  return code.Push({counter, counter}).Do(Op::kGetVariable).Do(Op::kIncrement).Do(Op::kSetVariable);
}

TEST(ObjectModelTest, GettersSettersAndWatchersOfOnePropertyNestSixtyFiveDeep) {
  // A setter and a getter that use their own property, and a watcher that assigns its own:
  // each runs 65 times nested, then the property acts as a plain one.
  ActionAssembler setter, getter, watcher;
  // The setter stores into its own property p through this, so each store calls the setter again.
  // The sets counter counts those nested runs.
  Count(setter, "sets").Push({"this"}).Do(Op::kGetVariable).Push({"p", "v"}).Do(Op::kGetVariable);
  setter.Do(Op::kSetMember);
  Count(getter, "gets").Push({"this"}).Do(Op::kGetVariable).Push({"p"}).Do(Op::kGetMember).Do(Op::kReturn);
  Count(watcher, "watches").Push({"this"}).Do(Op::kGetVariable).Push({"q", "v"}).Do(Op::kGetVariable);
  // The watcher sets q to v + 1, which runs itself again. Its return of v is what the assignment
  // stores.
  watcher.Do(Op::kIncrement).Do(Op::kSetMember).Push({"v"}).Do(Op::kGetVariable).Do(Op::kReturn);
  ActionAssembler code;
  code.SetVariable("sets", 0).SetVariable("gets", 0).SetVariable("watches", 0);
  code.Push({"o", 0, "Object"}).Do(Op::kNewObject).Do(Op::kSetVariable);
  code.DefineFunction("", {"v"}, setter).DefineFunction("", {}, getter).Push({"p", 3, "o"});
  code.Do(Op::kGetVariable).Push({"addProperty"}).Do(Op::kCallMethod).Do(Op::kPop);
  code.DefineFunction("", {"k", "old", "v"}, watcher).Push({"q", 2, "o"}).Do(Op::kGetVariable);
  code.Push({"watch"}).Do(Op::kCallMethod).Do(Op::kPop);
  code.Push({"o"}).Do(Op::kGetVariable).Push({"p", "first"}).Do(Op::kSetMember).TraceVariable("sets");
  // The innermost read sees the value stored behind the getter: the outermost setter's.
  code.Push({"o"}).Do(Op::kGetVariable).Push({"p"}).Do(Op::kGetMember).Do(Op::kTrace).TraceVariable("gets");
  code.Push({"o"}).Do(Op::kGetVariable).Push({"q", 0}).Do(Op::kSetMember).TraceVariable("watches");
  code.Push({"o"}).Do(Op::kGetVariable).Push({"q"}).Do(Op::kGetMember).Do(Op::kTrace);
  // Each accessor nests 65 deep. q ends at 0 because the outermost watcher returns 0 and makes the
  // last store.
  EXPECT_EQ(Eval(7, code), "65\nfirst\n65\n65\n0\n");
}

TEST(ObjectModelTest, WatchersSeeTheStoredValueAndWatchProtoAndAThrowLeavesUndefined) {
  struct WatchCase {
    const char* property;
    bool throws;
    const char* expected;
  };
  // o.s = 3; o.addProperty("s", getter, null) on the prototype p of o; o.watch(property, w);
  // try { o[property] = 4; } catch (e) { trace("caught " + e); } trace(o.s);
  const WatchCase cases[] = {
      {"s", false, "old 3\ngot\n"},                              // the stored value behind p's getter
      {"__proto__", false, "old [object Object]\nundefined\n"},  // __proto__ is watched too
      {"s", true, "old 3\ncaught no\ngot\n"},                    // the getter still answers
      {"t", true, "old undefined\ncaught no\nundefined\n"},      // a plain property is left undefined
  };
  for (const WatchCase& c : cases) {
    ActionAssembler getter, watcher, body, handler;
    getter.Push({"got"}).Do(Op::kReturn);
    watcher.Push({"old "}).Push({"old"}).Do(Op::kGetVariable).Do(Op::kAdd2).Do(Op::kTrace);
    // In throwing cases the watcher throws "no" before returning, so the assignment in the try
    // body is cut off and the handler traces it.
    if (c.throws) watcher.Push({"no"}).Do(Op::kThrow);
    watcher.Push({"v"}).Do(Op::kGetVariable).Do(Op::kReturn);
    body.Push({"o"}).Do(Op::kGetVariable).Push({c.property, 4}).Do(Op::kSetMember);
    handler.Push({"caught "}).Push({"e"}).Do(Op::kGetVariable).Do(Op::kAdd2).Do(Op::kTrace);
    ActionAssembler code;
    code.Push({"p", 0, "Object"}).Do(Op::kNewObject).Do(Op::kSetVariable);
    code.Push({"p"}).Do(Op::kGetVariable).Push({"s", 3}).Do(Op::kSetMember);
    // This is p.addProperty("s", getter, null): s gets a getter and no setter. It sits on p, which
    // becomes o's prototype below.
    code.Push({PushValue::Null()}).DefineFunction("", {}, getter).Push({"s", 3, "p"}).Do(Op::kGetVariable);
    code.Push({"addProperty"}).Do(Op::kCallMethod).Do(Op::kPop);
    code.Push({"o", 0, "Object"}).Do(Op::kNewObject).Do(Op::kSetVariable);
    code.Push({"o"}).Do(Op::kGetVariable).Push({"__proto__", "p"}).Do(Op::kGetVariable).Do(Op::kSetMember);
    // This is o.watch(property, watcher). The watcher's old argument is traced, which shows the
    // stored value 3 behind p's getter rather than "got".
    code.DefineFunction("", {"k", "old", "v"}, watcher).Push({c.property, 2, "o"}).Do(Op::kGetVariable);
    code.Push({"watch"}).Do(Op::kCallMethod).Do(Op::kPop);
    // The try body assigns 4 to o[property]. The handler receives the thrown value under the name
    // e.
    ActionAssembler::TryBlocks blocks;
    blocks.body = &body;
    blocks.handler = &handler;
    blocks.catch_name = "e";
    code.Try(blocks);
    // Throwing cases read back the watched property itself; the others read s, which shows what
    // the getter answers afterwards.
    code.Push({"o"})
        .Do(Op::kGetVariable)
        .Push({c.throws ? c.property : "s"})
        .Do(Op::kGetMember)
        .Do(Op::kTrace);
    EXPECT_EQ(Eval(7, code), c.expected) << c.property << (c.throws ? " throwing" : "");
  }
}

}  // namespace
}  // namespace gleam::avm1::testing

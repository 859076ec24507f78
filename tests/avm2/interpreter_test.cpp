// Opcode groups, conversions, exceptions and lookup, on assembled scripts.
#include <gtest/gtest.h>

#include "player/avm2/opcodes.h"
#include "tests/avm2/avm2_test_util.h"

namespace gleam::avm2 {
namespace {

using test_support::AbcAssembler;
using test_support::CodeWriter;
using W = CodeWriter;

// Each case's lambda assembles code that leaves one value, and ExpectValues compares that value,
// as printed text, with the third column; a negative zero prints as 0, so cases that need to see
// -0 divide 1 by it and look for -Infinity.
TEST(Interpreter, Arithmetic) {
  // Worked numbers: 2147483647 + 1 under add becomes the Number 2147483648, while add_i keeps
  // 32-bit ints and wraps to -2147483648; 1 << 33 shifts by 33 & 31 = 1, giving 2; 4294967295 &
  // 255 first converts the double to the int -1, and -1 & 255 is 255; sxi8 of 0xFF takes the low
  // byte as signed, giving -1.
  ExpectValues({
      {"int add overflows into Number", [](W& c) { c.PushInt(2147483647).PushInt(1).Op(kAdd); },
       "2147483648"},
      {"add_i wraps", [](W& c) { c.PushInt(2147483647).PushInt(1).Op(kAddI); }, "-2147483648"},
      {"string + number", [](W& c) { c.PushString("a").PushInt(1).Op(kAdd); }, "a1"},
      {"true + true", [](W& c) { c.Op(kPushTrue).Op(kPushTrue).Op(kAdd); }, "2"},
      {"null + undefined", [](W& c) { c.Op(kPushNull).Op(kPushUndefined).Op(kAdd); }, "NaN"},
      {"strings subtract as numbers", [](W& c) { c.PushString("5").PushString("2").Op(kSubtract); }, "3"},
      {"0 * -5 is -0", [](W& c) { c.PushInt(1).PushInt(0).PushInt(-5).Op(kMultiply).Op(kDivide); },
       "-Infinity"},
      {"negate 0 is -0", [](W& c) { c.PushInt(1).PushInt(0).Op(kNegate).Op(kDivide); }, "-Infinity"},
      {"0 / 0", [](W& c) { c.PushInt(0).PushInt(0).Op(kDivide); }, "NaN"},
      {"-7 % 3", [](W& c) { c.PushInt(-7).PushInt(3).Op(kModulo); }, "-1"},
      {"5.5 % 2", [](W& c) { c.PushDouble(5.5).PushInt(2).Op(kModulo); }, "1.5"},
      {"x % 0", [](W& c) { c.PushInt(5).PushInt(0).Op(kModulo); }, "NaN"},
      {"-1 >>> 0", [](W& c) { c.PushInt(-1).PushInt(0).Op(kURShift); }, "4294967295"},
      {"1 << 33 uses the low five bits", [](W& c) { c.PushInt(1).PushInt(33).Op(kLShift); }, "2"},
      {"-8 >> 1", [](W& c) { c.PushInt(-8).PushInt(1).Op(kRShift); }, "-4"},
      {"~0", [](W& c) { c.PushInt(0).Op(kBitNot); }, "-1"},
      {"bitand of doubles", [](W& c) { c.PushDouble(4294967295.0).PushInt(255).Op(kBitAnd); }, "255"},
      {"increment string", [](W& c) { c.PushString("4").Op(kIncrement); }, "5"},
      {"increment int max", [](W& c) { c.PushInt(2147483647).Op(kIncrement); }, "2147483648"},
      {"increment_i wraps", [](W& c) { c.PushInt(2147483647).Op(kIncrementI); }, "-2147483648"},
      {"sxi8", [](W& c) { c.PushInt(0xFF).Op(kSxi8); }, "-1"},
      {"sxi16", [](W& c) { c.PushInt(0x8000).Op(kSxi16); }, "-32768"},
  });
}

// Conversion cases cover convert_i, convert_u, convert_d, convert_s, convert_b, coerce_s and
// typeof, plus the printing of doubles.
TEST(Interpreter, Conversions) {
  // Worked numbers: 4294967301 is 2^32 + 5, so convert_i leaves 5; "0x1A" parses as hex 26; -3.7
  // truncates toward zero to -3; 1e21 is where printing switches to an exponent, while 1e20 prints
  // all 21 digits; 1e-6 prints fixed but 1e-7 does not; any non-empty string, "0" included, is
  // true.
  ExpectValues({
      {"int of hex string", [](W& c) { c.PushString("0x1A").Op(kConvertI); }, "26"},
      {"int of spaced string", [](W& c) { c.PushString("  12  ").Op(kConvertI); }, "12"},
      {"int wraps modulo 2^32", [](W& c) { c.PushDouble(4294967301.0).Op(kConvertI); }, "5"},
      {"int of NaN", [](W& c) { c.Op(kPushNaN).Op(kConvertI); }, "0"},
      {"int truncates", [](W& c) { c.PushDouble(-3.7).Op(kConvertI); }, "-3"},
      {"uint of -1", [](W& c) { c.PushInt(-1).Op(kConvertU); }, "4294967295"},
      {"Number of exponent", [](W& c) { c.PushString("1e3").Op(kConvertD); }, "1000"},
      {"Number of junk", [](W& c) { c.PushString("12px").Op(kConvertD); }, "NaN"},
      {"Number of empty", [](W& c) { c.PushString("").Op(kConvertD); }, "0"},
      {"Number of undefined", [](W& c) { c.Op(kPushUndefined).Op(kConvertD); }, "NaN"},
      {"Number of -Infinity", [](W& c) { c.PushString("-Infinity").Op(kConvertD); }, "-Infinity"},
      {"1e21 prints with an exponent", [](W& c) { c.PushDouble(1e21); }, "1e+21"},
      {"1e20 prints whole", [](W& c) { c.PushDouble(1e20); }, "100000000000000000000"},
      {"1e-6 prints fixed", [](W& c) { c.PushDouble(0.000001); }, "0.000001"},
      {"1e-7 prints with an exponent", [](W& c) { c.PushDouble(1e-7); }, "1e-7"},
      {"shortest round trip", [](W& c) { c.PushDouble(0.1).PushDouble(0.2).Op(kAdd); },
       "0.30000000000000004"},
      {"-0 prints as 0", [](W& c) { c.PushDouble(-0.0).Op(kConvertS); }, "0"},
      {"Boolean of \"0\"", [](W& c) { c.PushString("0").Op(kConvertB); }, "true"},
      {"Boolean of NaN", [](W& c) { c.Op(kPushNaN).Op(kConvertB); }, "false"},
      {"coerce_s keeps null", [](W& c) { c.Op(kPushNull).Op(kCoerceS); }, "null"},
      {"typeof null", [](W& c) { c.Op(kPushNull).Op(kTypeOf); }, "object"},
      {"typeof int", [](W& c) { c.PushInt(1).Op(kTypeOf); }, "number"},
      {"typeof class", [](W& c) { c.GetLex("Math").Op(kTypeOf); }, "object"},
      {"typeof function", [](W& c) { c.GetLex("trace").Op(kTypeOf); }, "function"},
  });
}

// Equality, strict equality and relational operators on mixed types, NaN and undefined.
TEST(Interpreter, Comparisons) {
  // "10" < "9" is true because two strings compare code unit by code unit and '1' sorts before
  // '9'; with an int on one side, "9" becomes the number 9, and 10 < 9 is false; undefined
  // converts to NaN, so undefined >= undefined is false.
  ExpectValues({
      {"null == undefined", [](W& c) { c.Op(kPushNull).Op(kPushUndefined).Op(kEquals); }, "true"},
      {"\"1\" == 1", [](W& c) { c.PushString("1").PushInt(1).Op(kEquals); }, "true"},
      {"\"1\" === 1", [](W& c) { c.PushString("1").PushInt(1).Op(kStrictEquals); }, "false"},
      {"int === Number", [](W& c) { c.PushInt(2).PushDouble(2.0).Op(kStrictEquals); }, "true"},
      {"NaN == NaN", [](W& c) { c.Op(kPushNaN).Op(kPushNaN).Op(kEquals); }, "false"},
      {"strings compare by code unit", [](W& c) { c.PushString("10").PushString("9").Op(kLessThan); },
       "true"},
      {"number and string compare as numbers", [](W& c) { c.PushInt(10).PushString("9").Op(kLessThan); },
       "false"},
      {"NaN <= 1", [](W& c) { c.Op(kPushNaN).PushInt(1).Op(kLessEquals); }, "false"},
      {"undefined >= undefined", [](W& c) { c.Op(kPushUndefined).Op(kPushUndefined).Op(kGreaterEquals); },
       "false"},
  });
}

TEST(Interpreter, NegatedBranchesTakeNaN) {
  // ifnlt jumps when a < b is false, NaN included; iflt does not.
  const std::string output = RunCode([](W& c) {
    const int taken = c.NewLabel(), done = c.NewLabel();
    // NaN < 1 is false, so ifnlt jumps to taken and "fell through" is never traced.
    c.Op(kPushNaN).PushInt(1).Branch(kIfNlt, taken);
    // The jump over the taken block keeps the fall-through path from tracing twice.
    c.PushString("fell through").Trace().Branch(kJump, done);
    c.Place(taken).PushString("taken").Trace();
    c.Place(done);
    const int lt = c.NewLabel(), end = c.NewLabel();
    // iflt does not jump on NaN, so control falls through and traces "not taken".
    c.Op(kPushNaN).PushInt(1).Branch(kIfLt, lt);
    c.PushString("not taken").Trace().Branch(kJump, end);
    c.Place(lt).PushString("wrong").Trace();
    c.Place(end);
  });
  EXPECT_EQ(output, "taken\nnot taken\n");
}

TEST(Interpreter, LoopsAndLookupSwitch) {
  // for (i = 0; i < 5; i++) sum += i;  then switch on sum (10) with cases 0..2 and default.
  const std::string output = RunCode([](W& c) {
    // Local 1 is i and local 2 is sum, both starting at 0.
    c.PushInt(0).OpU30(kSetLocal, 1).PushInt(0).OpU30(kSetLocal, 2);
    const int head = c.NewLabel(), body = c.NewLabel();
    // Jumping to the test first makes this a for loop: the condition is checked before the body
    // ever runs.
    c.Branch(kJump, head);
    // sum = sum + i, then inclocal_i adds 1 to local 1 in place, with no stack traffic.
    c.Place(body).OpU30(kGetLocal, 2).OpU30(kGetLocal, 1).Op(kAdd).OpU30(kSetLocal, 2).OpU30(kIncLocalI, 1);
    // The body runs for i = 0..4, so sum becomes 0+1+2+3+4 = 10, which is the first traced line.
    c.Place(head).OpU30(kGetLocal, 1).PushInt(5).Branch(kIfLt, body);
    c.OpU30(kGetLocal, 2).Trace();
    // switch (1) { case 0: trace("zero"); case 1: trace("one"); default: trace("other") }
    const int zero = c.NewLabel(), one = c.NewLabel(), other = c.NewLabel(), out = c.NewLabel();
    // lookupswitch pops the index 1 and jumps to the second case label, one; an index outside 0..1
    // would go to other.
    c.PushInt(1).LookupSwitch(other, {zero, one});
    c.Place(zero).PushString("zero").Trace().Branch(kJump, out);
    // Each case ends with a jump to out, so only "one" is traced.
    c.Place(one).PushString("one").Trace().Branch(kJump, out);
    c.Place(other).PushString("other").Trace();
    c.Place(out);
  });
  EXPECT_EQ(output, "10\none\n");
}

// Two exception table entries: the first catches only TypeError around a property read on null,
// the second has type 0 and catches any value thrown.
TEST(Interpreter, ExceptionsAreCaughtByType) {
  AbcAssembler abc;
  CodeWriter c(abc);
  // try { null.x } catch (e:TypeError) { trace(e.errorID) }  then try { throw "s" } catch (*) { trace(e) }
  const std::uint32_t from = c.offset();
  c.Op(kPushNull).GetProperty("x").Op(kPop);
  const std::uint32_t to = c.offset();
  const int after = c.NewLabel();
  // When nothing is thrown, this jump skips the handler.
  c.Branch(kJump, after);
  const std::uint32_t target = c.offset();
  // A handler starts with an empty scope stack: it pushes the global object again.
  c.Op(kGetLocal0).Op(kPushScope).GetProperty("errorID").Trace();
  c.Place(after);
  const std::uint32_t from2 = c.offset();
  c.PushString("thrown").Op(kThrow);
  // to2 and target2 are the same offset: throw never falls through, so the handler can start right
  // after it.
  const std::uint32_t to2 = c.offset();
  const std::uint32_t target2 = c.offset();
  c.Op(kGetLocal0).Op(kPushScope).Trace();
  const auto bytes = test_support::ScriptAbc(
      abc, c.Take(), 8, 4, {{from, to, target, abc.PublicName("TypeError"), 0}, {from2, to2, target2, 0, 0}});
  EXPECT_EQ(RunAbc(bytes), "1009\nthrown\n");
}

TEST(Interpreter, UncaughtErrorsPrintTheirStack) {
  // Reading x on undefined throws TypeError #1010; with no handler, the output is the message
  // followed by one stack line for the script initializer.
  const std::string output = RunCode([](W& c) { c.Op(kPushUndefined).GetProperty("x").Op(kPop); });
  EXPECT_EQ(output,
            "TypeError: Error #1010: A term is undefined and has no properties.\n\tat global$init()\n");
}

TEST(Interpreter, UnknownNamesAreReferenceErrors) {
  // getlex on a name that no scope defines throws ReferenceError #1065 and names the variable.
  EXPECT_EQ(RunCode([](W& c) { c.GetLex("nowhere").Op(kPop); }),
            "ReferenceError: Error #1065: Variable nowhere is not defined.\n\tat global$init()\n");
}

TEST(Interpreter, TheAnyNameOnAnArrayFindsNothing) {
  // [1].* read and deleted: the array's index lookup gets no key to read.
  AbcAssembler abc;
  const std::uint32_t any = abc.RawMultiname({0x07, static_cast<std::uint8_t>(abc.PackageNamespace()), 0});
  W c(abc);
  // Reading the array through this multiname gives undefined.
  c.PushInt(1).OpU30(kNewArray, 1).OpU30(kGetProperty, any).Trace();
  // The delete's result is popped; reaching "done" shows that neither access threw.
  c.PushInt(1).OpU30(kNewArray, 1).OpU30(kDeleteProperty, any).Op(kPop);
  c.PushString("done").Trace();
  EXPECT_EQ(RunAbc(test_support::ScriptAbc(abc, c.Take())), "undefined\ndone\n");
}

TEST(Interpreter, InstructionBudgetEndsEndlessLoops) {
  VmLimits limits;
  // A budget of 100000 instructions ends the script, even though the message speaks of a timeout.
  limits.instruction_budget = 100000;
  const std::string output = RunCode(
      [](W& c) {
        const int top = c.NewLabel();
        // A jump to itself never ends, so only the budget can stop it; this uncaught error prints
        // without a stack line.
        c.Place(top).Branch(kJump, top);
      },
      limits);
  EXPECT_EQ(output,
            "Error: Error #1502: A script has executed for longer than the default timeout period of 15 "
            "seconds.\n");
}

TEST(Interpreter, AScriptThatOutgrowsItsMemoryEnds) {
  VmLimits limits;
  // 1u << 20 is 1048576 string units for the whole run.
  limits.max_string_units_per_run = 1u << 20;
  // s = "x"; for (;;) s += s;
  const std::string output = RunCode(
      [](W& c) {
        const int top = c.NewLabel();
        c.PushString("x");
        // dup then add turns s into s + s and leaves it for the next pass, so the length doubles
        // each pass (1, 2, 4, ...) and crosses the limit within about twenty passes.
        c.Place(top).Op(kDup).Op(kAdd).Branch(kJump, top);
      },
      limits);
  EXPECT_EQ(output, "Error: Error #1000: The system is out of memory.\n");
}

TEST(Interpreter, DeepRecursionIsAStackOverflowError) {
  AbcAssembler abc;
  // function f() { f() } ; f()
  const std::uint32_t f = abc.Method();
  CodeWriter body(abc);
  // f looks itself up on the global object and calls itself with no arguments and no base case, so
  // each call adds a frame until the VM stops it.
  body.Op(kGetLocal0)
      .Op(kPushScope)
      .OpU30(kFindPropStrict, abc.PublicName("f"))
      .OpU30U30(kCallPropVoid, abc.PublicName("f"), 0)
      .Op(kReturnVoid);
  AbcAssembler::Body b;
  b.code = body.Take();
  abc.SetBody(f, b);
  CodeWriter code(abc);
  code.OpU30(kFindPropStrict, abc.PublicName("f")).OpU30U30(kCallPropVoid, abc.PublicName("f"), 0);
  const std::uint32_t init = abc.Method();
  AbcAssembler::Body ib;
  // The initializer pushes the global object as scope first, so findpropstrict can find the f
  // trait on it.
  ib.code = {kGetLocal0, kPushScope};
  const auto rest = code.Take();
  // The calls written by code sit between that prologue and the final returnvoid.
  ib.code.insert(ib.code.end(), rest.begin(), rest.end());
  ib.code.push_back(kReturnVoid);
  abc.SetBody(init, ib);
  AbcAssembler::Trait trait;
  trait.name = abc.PublicName("f");
  trait.kind = 1;
  trait.index = f;
  // The script's only trait binds the name f to method f.
  abc.Script(init, {trait});
  const std::string output = RunAbc(abc.Bytes());
  // "Error: Error #1023: Stack overflow occurred." is exactly 44 characters, so any stack lines
  // after it are not checked.
  EXPECT_EQ(output.substr(0, 44), "Error: Error #1023: Stack overflow occurred.");
}

// class A { private var secret = "s"; public function hello() { return "A" + this.secret } }
// class B extends A { override public function hello() { return "B" + super.hello() } }
std::vector<std::uint8_t> ClassesAbc(AbcAssembler& abc, const std::vector<std::uint8_t>& script_body) {
  const std::uint32_t pub = abc.PackageNamespace();
  // secret lives in a private namespace keyed by "A", so a public name such as "secret" does not
  // match it.
  const std::uint32_t priv = abc.PrivateNamespace("A");
  const std::uint32_t name_a = abc.QName(pub, "A"), name_b = abc.QName(pub, "B");
  // Builds a method with the given code; one local by default, which is enough for this in local
  // 0.
  auto method = [&](std::vector<std::uint8_t> code, std::uint32_t locals = 1) {
    const std::uint32_t m = abc.Method();
    AbcAssembler::Body b;
    b.code = std::move(code);
    b.local_count = locals;
    abc.SetBody(m, b);
    return m;
  };
  // A constructor that calls the base constructor on this with 0 arguments; kConstructSuper's
  // operand is that argument count.
  const std::vector<std::uint8_t> ctor{kGetLocal0, kPushScope, kGetLocal0, kConstructSuper, 0, kReturnVoid};
  const std::vector<std::uint8_t> empty{kGetLocal0, kPushScope, kReturnVoid};
  CodeWriter hello_a(abc);
  // "A" + this.secret, read through the private QName.
  hello_a.PushString("A")
      .Op(kGetLocal0)
      .OpU30(kGetProperty, abc.QName(priv, "secret"))
      .Op(kAdd)
      .Op(kReturnValue);
  CodeWriter hello_b(abc);
  // callsuper on this with 0 arguments runs A's hello, so B's result is "B" + "As".
  hello_b.PushString("B")
      .Op(kGetLocal0)
      .OpU30U30(kCallSuper, abc.PublicName("hello"), 0)
      .Op(kAdd)
      .Op(kReturnValue);
  // A slot holding the string "s" as its default value.
  AbcAssembler::Trait secret{abc.QName(priv, "secret"), 0, 0, 0, abc.String("s"), 0x01};
  AbcAssembler::Trait hello_trait_a{abc.PublicName("hello"), 1, 0, 0, method(hello_a.Take())};
  AbcAssembler::Trait hello_trait_b{abc.PublicName("hello"), 1 | 0x20, 0, 0, method(hello_b.Take())};
  // A extends Object; B below names A as its base, so B instances inherit secret and override
  // hello.
  const std::uint32_t class_a =
      abc.Class(name_a, abc.PublicName("Object"), method(ctor), method(empty), {secret, hello_trait_a});
  const std::uint32_t class_b = abc.Class(name_b, name_a, method(ctor), method(empty), {hello_trait_b});
  // Each entry gives a class's name, its class index and its base name; A comes first, and B names
  // A as its base.
  return ClassesScriptAbc(abc, {{name_a, class_a, abc.PublicName("Object")}, {name_b, class_b, name_a}},
                          script_body);
}

TEST(Interpreter, ClassesOverrideAndCallSuper) {
  AbcAssembler abc;
  CodeWriter c(abc);
  // Local 1 holds a new B for every line below.
  c.GetLex("B").Construct(0).OpU30(kSetLocal, 1);
  // hello on a B gives "B" + ("A" + "s") = "BAs".
  c.OpU30(kGetLocal, 1).CallProperty("hello", 0).Trace();
  // istype is true through inheritance, since B extends A.
  c.OpU30(kGetLocal, 1).OpU30(kIsType, abc.PublicName("A")).Trace();
  c.OpU30(kGetLocal, 1).GetLex("A").Op(kInstanceOf).Trace();
  // astype gives null when the value is not of that type; a B is not an Array.
  c.OpU30(kGetLocal, 1).OpU30(kAsType, abc.PublicName("Array")).Trace();
  EXPECT_EQ(RunAbc(ClassesAbc(abc, c.Take())), "BAs\ntrue\ntrue\nnull\n");
}

TEST(Interpreter, PrivateNamesAreNotPublic) {
  AbcAssembler abc;
  CodeWriter c(abc);
  // The public name "secret" does not match A's private slot, so the read throws #1069 with the
  // class name A.
  c.GetLex("A").Construct(0).GetProperty("secret").Trace();
  EXPECT_EQ(RunAbc(ClassesAbc(abc, c.Take())),
            "ReferenceError: Error #1069: Property secret not found on A and there is no default value.\n"
            "\tat global$init()\n");
}

TEST(Interpreter, DynamicPropertiesAndEnumeration) {
  // o = {a: 1, b: 2}; for (k in o) trace(k + "=" + o[k])
  const std::string output = RunCode([](W& c) {
    // newobject pops 2 name/value pairs into o = {a: 1, b: 2}, stored in local 1.
    c.PushString("a").PushInt(1).PushString("b").PushInt(2).OpU30(kNewObject, 2).OpU30(kSetLocal, 1);
    // Local 2 is the enumeration index; 0 means the enumeration has not started.
    c.PushInt(0).OpU30(kSetLocal, 2);
    const int head = c.NewLabel(), body = c.NewLabel();
    c.Branch(kJump, head);
    // nextname with the current index gives the key; "=" is appended to it.
    c.Place(body).OpU30(kGetLocal, 1).OpU30(kGetLocal, 2).Op(kNextName).PushString("=").Op(kAdd);
    // nextvalue with the same index gives the value, so each line reads key=value.
    c.OpU30(kGetLocal, 1).OpU30(kGetLocal, 2).Op(kNextValue).Op(kAdd).Trace();
    // hasnext2 moves local 2 to the next index, may replace local 1, and pushes whether more
    // remain; the keys come out in insertion order, a then b.
    c.Place(head).OpU30U30(kHasNext2, 1, 2).Branch(kIfTrue, body);
  });
  EXPECT_EQ(output, "a=1\nb=2\n");
}

}  // namespace
}  // namespace gleam::avm2

// The language's own library, one table per class, on assembled scripts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "player/avm2/opcodes.h"
#include "tests/avm2/avm2_test_util.h"

namespace gleam::avm2 {
namespace {

using W = test_support::CodeWriter;

// An array literal of ints.
W& Ints(W& c, std::initializer_list<int> values) {
  // Pushes each value and then builds the array with NewArray of that count, so the first value
  // becomes element 0.
  for (int v : values) c.PushInt(v);
  return c.OpU30(kNewArray, static_cast<std::uint32_t>(values.size()));
}

TEST(CoreClasses, Array) {
  ExpectValues({
      {"default sort is by string",
       [](W& c) {
         // With no options the elements compare as strings, so "10" sorts before "9".
         Ints(c, {10, 9, 1}).CallProperty("sort", 0);
       },
       "1,10,9"},
      {"NUMERIC",
       [](W& c) {
         // The option values, as the case names give them: 16 is NUMERIC, 18 adds DESCENDING, 24
         // adds RETURNINDEXEDARRAY and 4 is UNIQUESORT.
         Ints(c, {10, 9, 1}).PushInt(16).CallProperty("sort", 1);
       },
       "1,9,10"},
      {"NUMERIC|DESCENDING",
       [](W& c) {
         Ints(c, {10, 9, 1}).PushInt(18).CallProperty("sort", 1);
       },
       "10,9,1"},
      {"RETURNINDEXEDARRAY",
       [](W& c) {
         // In ascending order the values 10, 20 and 30 sit at indices 1, 2 and 0, and those
         // indices are what sort returns.
         Ints(c, {30, 10, 20}).PushInt(24).CallProperty("sort", 1);
       },
       "1,2,0"},
      {"UNIQUESORT with equal elements",
       [](W& c) {
         // The two equal 2s make UNIQUESORT return 0 instead of an array.
         Ints(c, {2, 1, 2}).PushInt(4).CallProperty("sort", 1);
       },
       "0"},
      {"join",
       [](W& c) {
         Ints(c, {1, 2, 3}).PushString("-").CallProperty("join", 1);
       },
       "1-2-3"},
      {"holes join as empty", [](W& c) { c.Op(kPushNull).PushInt(1).Op(kPushUndefined).OpU30(kNewArray, 3); },
       ",1,"},
      {"splice returns the removed",
       [](W& c) {
         // splice(1, 2) removes two elements starting at index 1 and returns them.
         Ints(c, {1, 2, 3, 4}).PushInt(1).PushInt(2).CallProperty("splice", 2);
       },
       "2,3"},
      {"slice with negative start",
       [](W& c) {
         // -2 counts back from the length 4, so the slice starts at index 2.
         Ints(c, {1, 2, 3, 4}).PushInt(-2).CallProperty("slice", 1);
       },
       "3,4"},
      {"indexOf is strict",
       [](W& c) {
         // The string "2" is not strictly equal to the int 2.
         Ints(c, {1, 2}).PushString("2").CallProperty("indexOf", 1);
       },
       "-1"},
      {"concat flattens one level",
       [](W& c) {
         Ints(c, {1});
         Ints(c, {2, 3});
         // The elements of the argument array are appended one by one, not as a single nested
         // element.
         c.CallProperty("concat", 1);
       },
       "1,2,3"},
      {"new Array(3).length",
       [](W& c) {
         New(
             c, "Array", [](W& a) { a.PushInt(3); }, 1)
             .GetProperty("length");
       },
       "3"},
      {"new Array(-1) is a RangeError",
       [](W& c) {
         // The expected text includes the stack line, so the error stays uncaught and its full
         // report is compared.
         New(
             c, "Array", [](W& a) { a.PushInt(-1); }, 1);
       },
       "RangeError: Error #1005: Array index is not a positive integer (-1).\n\tat global$init()"},
  });
}

// local1 = new Array(5) with [1] = "b", [2] = "c", and Array.prototype[3] = "p".
W& HoleyArray(W& c) {
  // Five holes first. Indices 1 and 2 then get their own values, and the prototype's index 3 is
  // read by any array whose own index 3 is a hole.
  New(
      c, "Array", [](W& a) { a.PushInt(5); }, 1)
      .Op(kSetLocal1);
  c.Op(kGetLocal1).PushInt(1).PushString("b").SetIndex();
  c.Op(kGetLocal1).PushInt(2).PushString("c").SetIndex();
  c.GetLex("Array").GetProperty("prototype").PushInt(3).PushString("p").SetIndex();
  return c;
}

W& JoinLocal1(W& c) {
  // Joins local1 with "|" so that each hole shows as an empty field and each lent value shows as
  // itself.
  return c.Op(kGetLocal1).PushString("|").CallProperty("join", 1);
}

TEST(CoreClasses, ArrayHoles) {
  ExpectValues({
      {"a hole reads through the prototype", [](W& c) { JoinLocal1(HoleyArray(c)); }, "|b|c|p|"},
      {"pop takes the last element held and shortens by one",
       [](W& c) {
         // pop returns "c", the last element the array holds, not index 4's hole, and the length
         // drops from 5 to 4. The join then shows index 2 empty and index 3 still lent "p".
         HoleyArray(c).Op(kGetLocal1).CallProperty("pop", 0);
         c.Op(kGetLocal1).GetProperty("length");
         // NewArray 3 gathers pop's value, the length and the join into one value for the trace.
         JoinLocal1(c).OpU30(kNewArray, 3);
       },
       "c,4,|b||p"},
      {"shift moves the holes along",
       [](W& c) {
         // shift moves every slot down one, holes included. The hole at 3 moves to 2 and shows
         // empty, while the new index 3, the hole from index 4, reads "p".
         HoleyArray(c).Op(kGetLocal1).CallProperty("shift", 0).Op(kPop);
         JoinLocal1(c);
       },
       "b|c||p"},
      {"reverse packs the held elements at the start",
       [](W& c) {
         // After reversing, "c" and "b" sit at 0 and 1 and the rest are holes, so index 3 again
         // reads "p".
         HoleyArray(c).Op(kGetLocal1).CallProperty("reverse", 0).Op(kPop);
         JoinLocal1(c);
       },
       "c|b||p|"},
      {"splice moves what the prototype lends",
       [](W& c) {
         // Unlike shift, splice(0, 1) copies the "p" that index 3 reads from the prototype into
         // index 2, so "p" appears twice.
         HoleyArray(c).Op(kGetLocal1).PushInt(0).PushInt(1).CallProperty("splice", 2).Op(kPop);
         JoinLocal1(c);
       },
       "b|c|p|p"},
      {"an index far beyond the dense part",
       [](W& c) {
         c.OpU30(kNewArray, 0).Op(kSetLocal1);
         // Index 4e9 lies beyond the dense part, so the length becomes 4000000001; pop then
         // returns the 7 and takes the length down by one.
         c.Op(kGetLocal1).PushDouble(4e9).PushInt(7).SetIndex();
         c.Op(kGetLocal1).GetProperty("length");
         c.Op(kGetLocal1).CallProperty("pop", 0);
         c.Op(kGetLocal1).GetProperty("length").OpU30(kNewArray, 3);
       },
       "4000000001,7,4000000000"},
      {"removeAt beyond the length changes nothing",
       [](W& c) {
         Ints(c, {1, 2}).Op(kSetLocal1);
         // removeAt(5), beyond the length 2, returns undefined, which joins as empty; removeAt(-1)
         // counts back from the end and removes the 2.
         c.Op(kGetLocal1).PushInt(5).CallProperty("removeAt", 1);
         c.Op(kGetLocal1).PushInt(-1).CallProperty("removeAt", 1);
         JoinLocal1(c).OpU30(kNewArray, 3);
       },
       ",2,1"},
  });
}

TEST(CoreClasses, String) {
  // Worked values: substr(-3, 2) starts at 6-3 = 3 and gives "de"; substring(4, 1) acts as
  // substring(1, 4); substr(1, -2) takes 6-2 = 4 characters; slice(2, undefined) ends at 0 and
  // gives ""; localeCompare gives 'z'-'b' = 24 at the first difference and 2-4 = -2 for a prefix.
  ExpectValues({
      {"substr with negative start",
       [](W& c) { c.PushString("abcdef").PushInt(-3).PushInt(2).CallProperty("substr", 2); }, "de"},
      {"substring swaps",
       [](W& c) { c.PushString("abcdef").PushInt(4).PushInt(1).CallProperty("substring", 2); }, "bcd"},
      {"slice negative end",
       [](W& c) { c.PushString("abcdef").PushInt(1).PushInt(-1).CallProperty("slice", 2); }, "bcde"},
      {"charCodeAt out of range", [](W& c) { c.PushString("a").PushInt(5).CallProperty("charCodeAt", 1); },
       "NaN"},
      {"length counts UTF-16 units", [](W& c) { c.PushString("\xF0\x9F\x98\x80").GetProperty("length"); },
       "2"},
      {"split by string",
       [](W& c) { c.PushString("a,b,,c").PushString(",").CallProperty("split", 1).GetProperty("length"); },
       "4"},
      {"replace with $&",
       [](W& c) { c.PushString("cat").PushString("a").PushString("[$&]").CallProperty("replace", 2); },
       "c[a]t"},
      {"toUpperCase", [](W& c) { c.PushString("straße").CallProperty("toUpperCase", 0); }, "STRAßE"},
      {"fromCharCode",
       [](W& c) { c.GetLex("String").PushInt(72).PushInt(105).CallProperty("fromCharCode", 2); }, "Hi"},
      {"lastIndexOf", [](W& c) { c.PushString("abcabc").PushString("b").CallProperty("lastIndexOf", 1); },
       "4"},
      {"substr with a negative length takes the text's length more",
       [](W& c) { c.PushString("abcdef").PushInt(1).PushInt(-2).CallProperty("substr", 2); }, "bcde"},
      {"an undefined end reads as 0",
       [](W& c) { c.PushString("abcdef").PushInt(2).Op(kPushUndefined).CallProperty("slice", 2); }, ""},
      {"null is found nowhere", [](W& c) { c.PushString("a null").Op(kPushNull).CallProperty("indexOf", 1); },
       "-1"},
      {"localeCompare gives the distance of the first difference",
       [](W& c) { c.PushString("aaaz").PushString("aaab").CallProperty("localeCompare", 1); }, "24"},
      {"localeCompare of a prefix gives the length difference",
       [](W& c) { c.PushString("ab").PushString("abcd").CallProperty("localeCompare", 1); }, "-2"},
      {"an empty match does not split",
       [](W& c) {
         // x* matches the empty string at every position; those empty matches make no cut, so the
         // result holds the whole text.
         c.PushString("abc").GetLex("RegExp").PushString("x*").Construct(1).CallProperty("split", 1);
         c.GetProperty("length");
       },
       "1"},
      {"a surrogate without its pair traces as U+FFFD",
       [](W& c) { c.GetLex("String").PushInt(0xD83D).CallProperty("fromCharCode", 1); }, "\xEF\xBF\xBD"},
      {"a global match takes no empty match at the end",
       [](W& c) {
         // With g, a* first matches "aa", and the empty match at the end is dropped, which leaves
         // one element.
         c.PushString("aa").GetLex("RegExp").PushString("a*").PushString("g").Construct(2);
         c.CallProperty("match", 1).GetProperty("length");
       },
       "1"},
  });
}

// Vector.<T>(values...) on the stack, for T a top-level class.
W& NewVector(W& c, const char* element, std::initializer_list<int> values) {
  // Dup keeps the vector below push's receiver, and CallPropVoid discards push's result, so the
  // vector stays on top.
  c.GetLex("__AS3__.vec::Vector").GetLex(element).OpU30(kApplyType, 1).Construct(0).Op(kDup);
  for (int v : values) c.PushInt(v);
  return c.CallPropVoid("push", static_cast<std::uint32_t>(values.size()));
}

TEST(CoreClasses, StringAndVectorEdges) {
  // substr(0, -1) takes 9-1 = 8 characters, but with the start 1.001 a length of -1 gives the
  // empty string.
  ExpectValues({
      {"substr ends at start plus a negative length",
       [](W& c) { c.PushString("123456789").PushDouble(1.001).PushInt(-1).CallProperty("substr", 2); }, ""},
      {"substr's negative length counts from the end when the start is 0",
       [](W& c) { c.PushString("123456789").PushInt(0).PushInt(-1).CallProperty("substr", 2); }, "12345678"},
      {"case mapping beyond Latin-1",
       [](W& c) { c.PushString("\xC4\xB0\xC4\xB9\xC6\x81").CallProperty("toLowerCase", 0); },
       "i\xC4\xBA\xC9\x93"},
      {"final sigma upper-cases by offset",
       [](W& c) { c.PushString("\xCF\x82").CallProperty("toUpperCase", 0); }, "\xCE\xA2"},
      {"a limit reached in the captures still takes the next piece",
       [](W& c) {
         c.PushString("xbbyybbzbbw");
         New(
             c, "RegExp", [](W& a) { a.PushString("(b(b))"); }, 1);
         // With limit 5, "x", the captures "bb" and "b", "yy" and the capture "bb" fill the limit,
         // yet "z" is still added, which makes six pieces.
         c.PushInt(5).CallProperty("split", 2);
       },
       "x,bb,b,yy,bb,z"},
      {"$0n names group n and keeps the digit",
       [](W& c) {
         c.PushString("abc");
         New(
             c, "RegExp", [](W& a) { a.PushString("(b)"); }, 1);
         // $01 becomes group 1's "b" followed by a 1, and $00, which names no group, is left as
         // written.
         c.PushString("<$01|$00>").CallProperty("replace", 2);
       },
       "a<b1|$00>c"},
      {"pop and shift of empty numeric vectors give zero",
       [](W& c) {
         // Popped or shifted from empty vectors, int gives 0, Number gives NaN and String gives a
         // value that joins as empty; NewArray 3 collects all three.
         NewVector(c, "int", {}).CallProperty("pop", 0);
         NewVector(c, "Number", {}).CallProperty("shift", 0);
         NewVector(c, "String", {}).CallProperty("pop", 0);
         c.OpU30(kNewArray, 3);
       },
       "0,NaN,"},
      {"removeAt far below zero removes the first",
       [](W& c) {
         // -5 counted back from the length 2 falls below 0 and is taken as index 0, so 7 is
         // removed.
         NewVector(c, "int", {7, 8}).Op(kDup).PushInt(-5).CallPropVoid("removeAt", 1);
       },
       "8"},
      {"splice's negative count counts back from the rest",
       [](W& c) {
         // Four elements remain after index 2; -3 leaves a count of 4-3 = 1, so only the 3 is
         // removed and returned.
         NewVector(c, "int", {1, 2, 3, 4, 5, 6}).PushInt(2).PushInt(-3).CallProperty("splice", 2);
       },
       "3"},
      {"for-in names array elements with numbers",
       [](W& c) {
         // Local 1 holds [5] and local 2 holds the enumeration index 0. HasNext2 advances both,
         // and its boolean result is popped.
         Ints(c, {5}).Op(kSetLocal1).PushInt(0).Op(kSetLocal2);
         c.OpU30U30(kHasNext2, 1, 2).Op(kPop);
         // NextName gives the element's name, 0, as a number rather than a string.
         c.Op(kGetLocal1).Op(kGetLocal2).Op(kNextName).Op(kTypeOf);
       },
       "number"},
  });
}

TEST(CoreClasses, NumberAndMath) {
  // toExponential(2) of 12345 keeps two digits after the point: 1.23e+4. int and uint are called
  // as functions with a null receiver, so -3.9 truncates to -3 and -1 wraps to 4294967295.
  // parseInt("z1", 36) is 35*36 + 1 = 1261. Math.round(-0.5) gives -0, which shows as 1 / -0 =
  // -Infinity, and 2.5 rounds up to 3.
  ExpectValues({
      {"toString(16)", [](W& c) { c.PushInt(255).PushInt(16).CallProperty("toString", 1); }, "ff"},
      {"toString(2) of a negative", [](W& c) { c.PushInt(-5).PushInt(2).CallProperty("toString", 1); },
       "-101"},
      {"toFixed", [](W& c) { c.PushDouble(3.14159).PushInt(2).CallProperty("toFixed", 1); }, "3.14"},
      {"toExponential", [](W& c) { c.PushInt(12345).PushInt(2).CallProperty("toExponential", 1); },
       "1.23e+4"},
      {"toPrecision", [](W& c) { c.PushDouble(0.000123).PushInt(2).CallProperty("toPrecision", 1); },
       "0.00012"},
      {"bad radix", [](W& c) { c.PushInt(1).PushInt(1).CallProperty("toString", 1); },
       "RangeError: Error #1003: The radix argument must be between 2 and 36; got 1.\n\tat global$init()"},
      {"int()", [](W& c) { c.GetLex("int").Op(kPushNull).PushDouble(-3.9).Op(kCall).U30(1); }, "-3"},
      {"uint()", [](W& c) { c.GetLex("uint").Op(kPushNull).PushInt(-1).Op(kCall).U30(1); }, "4294967295"},
      {"Math.round(-0.5) is -0",
       [](W& c) { c.PushInt(1).GetLex("Math").PushDouble(-0.5).CallProperty("round", 1).Op(kDivide); },
       "-Infinity"},
      {"Math.round(2.5)", [](W& c) { c.GetLex("Math").PushDouble(2.5).CallProperty("round", 1); }, "3"},
      {"Math.max()", [](W& c) { c.GetLex("Math").CallProperty("max", 0); }, "-Infinity"},
      {"Math.min with NaN", [](W& c) { c.GetLex("Math").PushInt(1).Op(kPushNaN).CallProperty("min", 2); },
       "NaN"},
      {"int.MAX_VALUE", [](W& c) { c.GetLex("int").GetProperty("MAX_VALUE"); }, "2147483647"},
      {"parseInt with radix",
       [](W& c) { c.GetLex("parseInt").Op(kPushNull).PushString("z1").PushInt(36).Op(kCall).U30(2); },
       "1261"},
      {"parseFloat prefix",
       [](W& c) { c.GetLex("parseFloat").Op(kPushNull).PushString("3.5e2px").Op(kCall).U30(1); }, "350"},
  });
}

TEST(CoreClasses, Errors) {
  // Error("m", 42) keeps its second argument as errorID. With no message, toString gives the name
  // alone.
  ExpectValues({
      {"toString",
       [](W& c) {
         New(
             c, "RangeError", [](W& a) { a.PushString("bad"); }, 1);
       },
       "RangeError: bad"},
      {"name",
       [](W& c) {
         New(
             c, "TypeError", [](W&) {}, 0)
             .GetProperty("name");
       },
       "TypeError"},
      {"errorID",
       [](W& c) {
         New(
             c, "Error", [](W& a) { a.PushString("m").PushInt(42); }, 2)
             .GetProperty("errorID");
       },
       "42"},
      {"empty message",
       [](W& c) {
         New(
             c, "Error", [](W&) {}, 0);
       },
       "Error"},
      {"Error.prototype is an error named Error",
       [](W& c) { c.GetLex("Error").GetProperty("prototype").CallProperty("toString", 0); }, "Error: Error"},
      {"a prototype names its class",
       [](W& c) { c.GetLex("flash.errors::IOError").GetProperty("prototype").GetProperty("name"); },
       "IOError"},
      {"a flash.errors instance keeps the name Error",
       [](W& c) {
         // The IOError prototype names its class, yet an instance still reads name as "Error".
         New(
             c, "flash.errors::IOError", [](W&) {}, 0)
             .GetProperty("name");
       },
       "Error"},
  });
}

TEST(CoreClasses, RegExp) {
  ExpectValues({
      {"named group",
       [](W& c) {
         // (?P<name>...) groups appear as properties of exec's result, so month reads "02".
         New(
             c, "RegExp", [](W& a) { a.PushString("(?P<year>\\d{4})-(?P<month>\\d\\d)"); }, 1);
         c.PushString("on 2001-02").CallProperty("exec", 1).GetProperty("month");
       },
       "02"},
      {"x flag ignores spaces and comments",
       [](W& c) {
         // With x, the spaces and the text from # to the newline are dropped, which leaves abc,
         // and abc is found in "xabcx".
         New(
             c, "RegExp", [](W& a) { a.PushString("a b # comment\n c").PushString("x"); }, 2);
         c.PushString("xabcx").CallProperty("test", 1);
       },
       "true"},
      {"global replace with groups",
       [](W& c) {
         c.PushString("a1b22");
         New(
             c, "RegExp", [](W& a) { a.PushString("(\\d+)").PushString("g"); }, 2);
         // With g, every run of digits is replaced, each wrapped by way of $1.
         c.PushString("<$1>").CallProperty("replace", 2);
       },
       "a<1>b<22>"},
      {"case-insensitive match",
       [](W& c) {
         c.PushString("Hello");
         // With i, ^h matches the H and O$ matches the final o, so search finds the match at 0.
         New(
             c, "RegExp", [](W& a) { a.PushString("^h.*O$").PushString("i"); }, 2);
         c.CallProperty("search", 1);
       },
       "0"},
      {"lazy quantifier and backreference",
       [](W& c) {
         c.PushString("<b>x</b><b>y</b>");
         // The lazy .*? stops at the first closing tag that repeats group 1. Without g, match
         // returns the whole match followed by its groups, so index 2 is "x".
         New(
             c, "RegExp", [](W& a) { a.PushString("<(b)>(.*?)</\\1>"); }, 1);
         c.CallProperty("match", 1).PushInt(2).GetIndex();
       },
       "x"},
      {"split keeps captures",
       [](W& c) {
         c.PushString("a1b2c");
         New(
             c, "RegExp", [](W& a) { a.PushString("(\\d)"); }, 1);
         // The captured separators are placed in the result between the pieces.
         c.CallProperty("split", 1);
       },
       "a,1,b,2,c"},
      {"catastrophic pattern gives up",
       [](W& c) {
         c.PushString("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!");
         // The nested + over forty a's followed by "!" can backtrack through a very large number
         // of splits; the case expects search to end with -1.
         New(
             c, "RegExp", [](W& a) { a.PushString("^(a+)+$"); }, 1);
         c.CallProperty("search", 1);
       },
       "-1"},
  });
}

TEST(CoreClasses, Json) {
  ExpectValues({
      {"round trip",
       [](W& c) {
         c.GetLex("JSON");
         c.GetLex("JSON").PushString("{\"a\":[1,2,{\"b\":null}],\"c\":\"\\u0041\"}").CallProperty("parse", 1);
         c.CallProperty("stringify", 1);
       },
       "{\"a\":[1,2,{\"b\":null}],\"c\":\"A\"}"},
      {"indent",
       [](W& c) {
         c.GetLex("JSON");
         Ints(c, {1});
         // stringify(value, null, 2) indents each level by two spaces.
         c.Op(kPushNull).PushInt(2).CallProperty("stringify", 3);
       },
       "[\n  1\n]"},
      {"bad input", [](W& c) { c.GetLex("JSON").PushString("{a:1}").CallProperty("parse", 1); },
       "SyntaxError: Error #1132: Invalid JSON parse input.\n\tat global$init()"},
      {"an undefined replacer given is refused",
       [](W& c) {
         c.GetLex("JSON");
         Ints(c, {1});
         // Passing undefined as the replacer, instead of leaving it out, throws #1131.
         c.Op(kPushUndefined).CallProperty("stringify", 2);
       },
       "TypeError: Error #1131: Replacer argument to JSON stringifier must be an array or a two parameter "
       "function.\n\tat global$init()"},
      {"a class is written as its length and prototype",
       [](W& c) { c.GetLex("JSON").GetLex("Object").CallProperty("stringify", 1); },
       "{\"length\":1,\"prototype\":{}}"},
  });
}

TEST(CoreClasses, VectorDictionaryByteArray) {
  ExpectValues({
      {"hasOwnProperty names the text of an object argument, not the object key",
       [](W& c) {
         New(
             c, "flash.utils::Dictionary", [](W&) {}, 0)
             .Op(kSetLocal1);
         c.OpU30(kNewObject, 0).Op(kSetLocal2);
         c.Op(kGetLocal1).Op(kGetLocal2).PushInt(1).SetIndex();
         // The Dictionary is keyed by the object in local 2, but hasOwnProperty turns its argument
         // into text, so that object key is not found.
         c.Op(kGetLocal1).Op(kGetLocal2).CallProperty("hasOwnProperty", 1);
       },
       "false"},
      {"a vector's elements are not enumerable",
       [](W& c) {
         // Vector.<int>(1) has an index "0", yet propertyIsEnumerable reports false for it.
         c.GetLex("__AS3__.vec::Vector").GetLex("int").OpU30(kApplyType, 1).PushInt(1).Construct(1);
         c.PushString("0").CallProperty("propertyIsEnumerable", 1);
       },
       "false"},
      {"a failed coercion shows a primitive by its value",
       [](W& c) {
         c.GetLex("__AS3__.vec::Vector").GetLex("Error").OpU30(kApplyType, 1).Construct(0);
         // The failed coercion names the string by its value, in quotes.
         c.PushString("abc").CallProperty("push", 1);
       },
       "TypeError: Error #1034: Type Coercion failed: cannot convert \"abc\" to Error.\n\tat global$init()"},
      {"pop of an empty Vector.<Boolean> is undefined",
       [](W& c) {
         c.GetLex("__AS3__.vec::Vector").GetLex("Boolean").OpU30(kApplyType, 1).Construct(0);
         c.CallProperty("pop", 0);
       },
       "undefined"},
      {"getQualifiedClassName tells 29-bit whole numbers as int",
       [](W& c) {
         // 268435455 is reported as int, and the next value, 268435456, as Number.
         c.GetLex("flash.utils::getQualifiedClassName").Op(kPushNull).PushInt(268435455).Op(kCall).U30(1);
         c.GetLex("flash.utils::getQualifiedClassName").Op(kPushNull).PushInt(268435456).Op(kCall).U30(1);
         c.OpU30(kNewArray, 2);
       },
       "int,Number"},
      {"Vector.<int> coerces",
       [](W& c) {
         c.GetLex("__AS3__.vec::Vector").GetLex("int").OpU30(kApplyType, 1).Construct(0).OpU30(kSetLocal, 1);
         // push coerces 1.9 to the int 1; local 1 keeps the vector across the statements.
         c.OpU30(kGetLocal, 1).PushDouble(1.9).CallProperty("push", 1).Op(kPop);
         c.OpU30(kGetLocal, 1);
       },
       "1"},
      {"Vector read out of range",
       [](W& c) {
         c.GetLex("__AS3__.vec::Vector")
             .GetLex("Number")
             .OpU30(kApplyType, 1)
             .Construct(0)
             .PushInt(3)
             .GetIndex();
       },
       "RangeError: Error #1125: The index 3 is out of range 0.\n\tat global$init()"},
      {"fixed Vector refuses push",
       [](W& c) {
         // The second constructor argument, true, fixes the length at 1, so push throws.
         c.GetLex("__AS3__.vec::Vector")
             .GetLex("int")
             .OpU30(kApplyType, 1)
             .PushInt(1)
             .Op(kPushTrue)
             .Construct(2)
             .PushInt(1)
             .CallProperty("push", 1);
       },
       "RangeError: Error #1126: Cannot change the length of a fixed Vector.\n\tat global$init()"},
      {"ByteArray is big-endian",
       [](W& c) {
         New(
             c, "flash.utils::ByteArray", [](W&) {}, 0)
             .OpU30(kSetLocal, 1);
         // writeInt stores the most significant byte first, so byte 0 is 1.
         c.OpU30(kGetLocal, 1).PushInt(0x01020304).CallProperty("writeInt", 1).Op(kPop);
         c.OpU30(kGetLocal, 1).GetProperty("0");
       },
       "1"},
      {"ByteArray read past the end",
       [](W& c) {
         New(
             c, "flash.utils::ByteArray", [](W&) {}, 0)
             .CallProperty("readByte", 0);
       },
       // The flash.errors classes keep the name "Error".
       "Error: Error #2030: End of file was encountered.\n\tat global$init()"},
      {"empty ByteArrays written and read",
       [](W& c) {
         New(
             c, "flash.utils::ByteArray", [](W&) {}, 0)
             .OpU30(kSetLocal, 1);
         c.OpU30(kGetLocal, 1);
         // Writing and reading empty ByteArrays moves no bytes, so local 1's length stays 0.
         New(
             c, "flash.utils::ByteArray", [](W&) {}, 0)
             .CallProperty("writeBytes", 1)
             .Op(kPop);
         c.OpU30(kGetLocal, 1);
         New(
             c, "flash.utils::ByteArray", [](W&) {}, 0)
             .CallProperty("readBytes", 1)
             .Op(kPop);
         c.OpU30(kGetLocal, 1).GetProperty("length");
       },
       "0"},
  });
}

TEST(CoreClasses, DateInTheLocalZone) {
  // setenv changes the zone for the whole process, so later code sees UTC+05:45 too. Month
  // arguments count from 0, so 1 means February.
  setenv("TZ", "Asia/Kathmandu", 1);
  tzset();
  ExpectValues({
      {"toString",
       [](W& c) {
         New(
             c, "Date", [](W& a) { a.PushInt(2001).PushInt(1).PushInt(3).PushInt(4).PushInt(5).PushInt(6); },
             6);
       },
       "Sat Feb 3 04:05:06 GMT+0545 2001"},
      {"getTimezoneOffset",
       [](W& c) {
         // UTC+05:45 is 5*60 + 45 = 345 minutes ahead, which getTimezoneOffset reports as -345.
         New(
             c, "Date", [](W& a) { a.PushInt(2001).PushInt(0).PushInt(1); }, 3)
             .CallProperty("getTimezoneOffset", 0);
       },
       "-345"},
      {"UTC fields",
       [](W& c) {
         // 04:05:06 local time minus 05:45 is 22:20:06 UTC on the day before.
         New(
             c, "Date", [](W& a) { a.PushDouble(981152406000.0); }, 1)
             .CallProperty("getUTCHours", 0);
       },
       "22"},
      {"month overflow rolls the year",
       [](W& c) {
         // Month 12 of 2000 rolls over to January 2001.
         New(
             c, "Date", [](W& a) { a.PushInt(2000).PushInt(12).PushInt(1); }, 3)
             .CallProperty("getFullYear", 0);
       },
       "2001"},
  });
}

TEST(CoreClasses, PointAndRectangle) {
  const auto rect = [](W& c, int x, int y, int w, int h) -> W& {
    return New(
        c, "flash.geom::Rectangle", [&](W& a) { a.PushInt(x).PushInt(y).PushInt(w).PushInt(h); }, 4);
  };
  const auto point = [](W& c, int x, int y) -> W& {
    return New(
        c, "flash.geom::Point", [&](W& a) { a.PushInt(x).PushInt(y); }, 2);
  };
  // contains excludes the right edge at x 10. Setting left to 4 keeps right at 10, so the width
  // shrinks to 6.
  ExpectValues({
      {"Point prints its fields", [&](W& c) { point(c, 3, -4); }, "(x=3, y=-4)"},
      {"Point.distance is static",
       [&](W& c) {
         // distance is called on the Point class itself; the 3-4-5 triangle gives 5.
         c.GetLex("flash.geom::Point");
         point(c, 0, 0);
         point(c, 3, 4);
         c.CallProperty("distance", 2);
       },
       "5"},
      {"intersection of overlapping rectangles",
       [&](W& c) {
         // 0..10 and 5..15 overlap from 5 to 10 on both axes.
         rect(c, 0, 0, 10, 10);
         rect(c, 5, 5, 10, 10);
         c.CallProperty("intersection", 1);
       },
       "(x=5, y=5, w=5, h=5)"},
      {"rectangles that only touch do not intersect",
       [&](W& c) {
         rect(c, 0, 0, 10, 10);
         // The second rectangle starts at x 10, the first one's right edge, so they share no area.
         rect(c, 10, 0, 5, 5);
         c.CallProperty("intersects", 1);
       },
       "false"},
      {"union skips an empty rectangle",
       [&](W& c) {
         rect(c, 1, 2, 3, 4);
         // Width 0 makes the second rectangle empty, so the union is the first one alone.
         rect(c, 50, 50, 0, 10);
         c.CallProperty("union", 1);
       },
       "(x=1, y=2, w=3, h=4)"},
      {"the right edge is outside",
       [&](W& c) { rect(c, 0, 0, 10, 10).PushInt(10).PushInt(5).CallProperty("contains", 2); }, "false"},
      {"moving the left edge keeps the right",
       [&](W& c) { rect(c, 0, 0, 10, 10).Op(kDup).PushInt(4).SetProperty("left"); }, "(x=4, y=0, w=6, h=10)"},
  });
}

}  // namespace
}  // namespace gleam::avm2

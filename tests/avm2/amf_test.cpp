// AMF0 and AMF3 as ByteArray writes and reads them: the bytes of each kind of value, the
// reference tables, and refusal of truncated or unknown input.
#include "player/avm2/amf.h"

#include <gtest/gtest.h>

#include <cmath>

#include "player/avm2/builtins.h"

namespace gleam::avm2 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes one value from position 0 and checks that the writer moved position past every byte it
// appended.
Bytes Write(VM& vm, const Value& value, int version) {
  Bytes bytes;
  std::size_t position = 0;
  WriteAmf(vm, Value(), bytes, position, value, version);
  EXPECT_EQ(position, bytes.size());
  return bytes;
}

Value Read(VM& vm, Bytes bytes, int version) {
  std::size_t position = 0;
  // The bytes parameter is taken by value, so each read works on its own copy.
  return ReadAmf(vm, Value(), bytes, position, version);
}

// Members are set in list order, which the AMF3 dynamic-members case shows the writer keeps.
Value Object(VM& vm, std::initializer_list<std::pair<const char16_t*, Value>> members) {
  avm2::Object* o = vm.NewObject();
  for (const auto& [name, value] : members) o->dynamic().Set(vm.Intern(name), value);
  return Value::Obj(o);
}

// References use the low bit: the second "Hello" is 0x06 0x00, string index 0. The second shared
// object is 0x0A 0x02, object index 1, because the array itself took index 0. 1 << 28 is
// 268435456, past the largest 29-bit signed integer 0x0FFFFFFF, so it is written as a double.
TEST(Amf, Amf3BytesOfEachKind) {
  VM vm;
  const Value hello = vm.Str(u"Hello");
  // Placed twice in one array to show the object reference.
  const Value shared = Object(vm, {});
  struct Case {
    const char* name;
    Value value;
    Bytes expected;
  } cases[] = {
      {"undefined", Value(), {0x00}},
      {"integers up to 29 bits", Value::Int(3), {0x04, 0x03}},
      {"a negative integer is 29-bit two's complement", Value::Int(-1), {0x04, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"four-byte integer", Value::Int(0x0FFFFFFF), {0x04, 0xBF, 0xFF, 0xFF, 0xFF}},
      {"beyond 29 bits is a double", Value::Int(1 << 28), {0x05, 0x41, 0xB0, 0, 0, 0, 0, 0, 0}},
      {"minus zero is a double", Value::Number(-0.0), {0x05, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {"a whole Number is an integer", Value::Number(2.0), {0x04, 0x02}},
      {"the empty string", vm.Str(u""), {0x06, 0x01}},
      {"an empty object", Object(vm, {}), {0x0A, 0x0B, 0x01, 0x01}},
      {"dynamic members in order, functions left out",
       Object(vm, {{u"first", hello}, {u"f", Value::Obj(vm.NewFunction(nullptr, u"f", 0))}}),
       {0x0A, 0x0B, 0x01, 0x0B, 'f', 'i', 'r', 's', 't', 0x06, 0x0B, 'H', 'e', 'l', 'l', 'o', 0x01}},
      {"repeated strings and objects are references",
       Value::Obj(vm.NewArray({hello, hello, shared, shared})),
       {0x09, 0x09, 0x01, 0x06, 0x0B, 'H', 'e', 'l', 'l', 'o', 0x06, 0x00, 0x0A, 0x0B, 0x01, 0x01, 0x0A,
        0x02}},
      {"an array's dense part ends at its first function",
       Value::Obj(vm.NewArray({Value::Obj(vm.NewFunction(nullptr, u"f", 0)), Value::Int(1)})),
       {0x09, 0x01, 0x03, '1', 0x04, 0x01, 0x01}},
  };
  // All rows share one VM; each is written on its own with version 3.
  for (const Case& c : cases) EXPECT_EQ(Write(vm, c.value, 3), c.expected) << c.name;
}

TEST(Amf, Amf0BytesOfEachKind) {
  VM vm;
  // The outer object holds this twice, so its second appearance is written as a reference: 0x07
  // with index 1, after the outer object's 0.
  const Value inner = Object(vm, {});
  struct Case {
    const char* name;
    Value value;
    Bytes expected;
  } cases[] = {
      {"numbers are doubles", Value::Int(3), {0x00, 0x40, 0x08, 0, 0, 0, 0, 0, 0}},
      {"booleans", Value::Bool(true), {0x01, 0x01}},
      {"strings", vm.Str(u"ab"), {0x02, 0x00, 0x02, 'a', 'b'}},
      {"null and undefined",
       Value::Obj(vm.NewArray({Value::Null(), Value()})),
       {0x08, 0, 0, 0, 2, 0, 1, '0', 0x05, 0, 1, '1', 0x06, 0, 0, 0x09}},
      {"objects end with an empty name and the end marker; a repeat is a reference",
       Object(vm, {{u"a", inner}, {u"b", inner}}),
       {0x03, 0, 1, 'a', 0x03, 0, 0, 0x09, 0, 1, 'b', 0x07, 0, 1, 0, 0, 0x09}},
  };
  // Version 0 selects AMF0.
  for (const Case& c : cases) EXPECT_EQ(Write(vm, c.value, 0), c.expected) << c.name;
}

TEST(Amf, RoundTripsKeepStructureAndSharing) {
  // Both encodings must rebuild the same graph from their own bytes.
  for (const int version : {0, 3}) {
    VM vm;
    const Value shared = Object(vm, {{u"n", Value::Number(1.5)}});
    avm2::Object* array = vm.NewArray({shared, shared, vm.Str(u"x")});
    // Index 9 leaves 3 through 8 unset, so the array reads back with empty slots between "x" and
    // 7.
    static_cast<ArrayObject*>(array)->Put(9, Value::Int(7));
    const Value back = Read(vm, Write(vm, Object(vm, {{u"list", Value::Obj(array)}}), version), version);
    const Value list = vm.GetPublic(back, u"list");
    EXPECT_EQ(vm.ToText(list), u"[object Object],[object Object],x,,,,,,,7") << version;
    // Strict equality shows the two slots hold one object again after reading, not two copies.
    EXPECT_TRUE(vm.StrictEquals(vm.GetPublic(list, u"0"), vm.GetPublic(list, u"1"))) << version;
    EXPECT_EQ(vm.ToNumber(vm.GetPublic(vm.GetPublic(list, u"0"), u"n")), 1.5) << version;
  }
}

TEST(Amf, BadInputIsAnErrorNotACrash) {
  // EOFError, which like the other flash.errors classes is named "Error".
  const char16_t* kEof = u"Error: Error #2030: End of file was encountered.";
  struct Case {
    const char* name;
    int version;
    Bytes bytes;
    const char16_t* error;
  } cases[] = {
      {"empty", 3, {}, kEof},
      {"truncated string", 3, {0x06, 0x0B, 'a'}, kEof},
      {"huge dense array count", 3, {0x09, 0xBF, 0xFF, 0xFF, 0xFF, 0x01}, kEof},
      {"string reference past the table",
       3,
       {0x06, 0x02},
       u"RangeError: Error #2006: The supplied index is out of bounds."},
      {"object reference past the table",
       0,
       {0x07, 0x00, 0x05},
       u"RangeError: Error #2006: The supplied index is out of bounds."},
      {"truncated AMF0 object", 0, {0x03, 0x00, 0x01, 'a'}, kEof},
  };
  for (const Case& c : cases) {
    // A fresh VM per case; every bad input must throw a ScriptException whose text matches the
    // expected error.
    VM vm;
    try {
      Read(vm, c.bytes, c.version);
      // Reached only if the read returned instead of throwing.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const ScriptException& e) {
      EXPECT_EQ(vm.ToText(e.value), c.error) << c.name;
    }
  }
  // Nesting deeper than the reader allows fails instead of exhausting the native stack.
  VM vm;
  Bytes deep;
  // 100000 repeats of the same three bytes, 300000 bytes in all.
  for (int i = 0; i < 100000; ++i) deep.insert(deep.end(), {0x09, 0x03, 0x01});
  EXPECT_THROW(Read(vm, deep, 3), ScriptException);
}

}  // namespace
}  // namespace gleam::avm2

#pragma once

#include <cstdint>
#include <string>

#include "player/avm2/heap.h"

namespace gleam::avm2 {

class Object;

// An immutable UTF-16 string. Interned strings (property names) are unique per content.
class String : public GcCell {
 public:
  explicit String(std::u16string text) : text_(std::move(text)) {}
  const std::u16string& text() const { return text_; }
  std::size_t size() const { return text_.size(); }
  bool interned() const { return interned_; }
  std::size_t hash() const { return hash_; }

 private:
  friend class StringTable;
  std::u16string text_;
  bool interned_ = false;
  std::size_t hash_ = 0;
};

enum class Tag : std::uint8_t { kUndefined, kNull, kBoolean, kInt, kNumber, kString, kObject };

// A script value. int and uint values that fit in 32 signed bits are kInt; other numbers
// are kNumber (typeof says "number" for both, as ActionScript 3 does).
struct Value {
  Tag tag = Tag::kUndefined;
  union {
    bool boolean;
    std::int32_t integer;
    double number;
    String* string;
    Object* object;
  };

  Value() : integer(0) {}
  static Value Undefined() { return Value(); }
  static Value Null() {
    Value v;
    v.tag = Tag::kNull;
    return v;
  }
  static Value Bool(bool b) {
    Value v;
    v.tag = Tag::kBoolean;
    v.boolean = b;
    return v;
  }
  static Value Int(std::int32_t i) {
    Value v;
    v.tag = Tag::kInt;
    v.integer = i;
    return v;
  }
  static Value Uint(std::uint32_t u) {
    return u <= 0x7FFFFFFFu ? Int(static_cast<std::int32_t>(u)) : Number(static_cast<double>(u));
  }
  static Value Number(double d) {
    Value v;
    v.tag = Tag::kNumber;
    v.number = d;
    return v;
  }
  // A number kept as kInt when it is a whole 32-bit value (not -0).
  static Value Numeric(double d);
  static Value Str(String* s) {
    Value v;
    v.tag = Tag::kString;
    v.string = s;
    return v;
  }
  static Value Obj(Object* o) {
    if (!o) return Null();
    Value v;
    v.tag = Tag::kObject;
    v.object = o;
    return v;
  }

  bool IsUndefined() const { return tag == Tag::kUndefined; }
  bool IsNull() const { return tag == Tag::kNull; }
  bool IsNullish() const { return tag == Tag::kUndefined || tag == Tag::kNull; }
  bool IsNumeric() const { return tag == Tag::kInt || tag == Tag::kNumber; }
  bool IsString() const { return tag == Tag::kString; }
  bool IsObject() const { return tag == Tag::kObject; }
  double AsDouble() const { return tag == Tag::kInt ? integer : number; }
  const GcCell* cell() const {
    if (tag == Tag::kString) return string;
    if (tag == Tag::kObject) return reinterpret_cast<const GcCell*>(object);
    return nullptr;
  }
};

void TraceValue(Tracer& tracer, const Value& value);

// Text conversions between the VM's UTF-16 and UTF-8.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

// ECMAScript number formatting (shortest round trip, exponent from 1e21 and below 1e-6).
std::u16string NumberToString(double value);
std::u16string NumberToRadix(double value, int radix);
// ECMAScript string-to-number: whitespace trimmed, empty is 0, hexadecimal with 0x,
// "Infinity" with a sign; anything else is NaN.
double StringToNumber(const std::u16string& text);
std::int32_t DoubleToInt32(double value);
inline std::uint32_t DoubleToUint32(double value) {
  return static_cast<std::uint32_t>(DoubleToInt32(value));
}

}  // namespace gleam::avm2

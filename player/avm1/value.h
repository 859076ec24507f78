/*
 * Value is a tagged union: a ValueType tag plus one payload, with the tag chosen by the C++ type
 * of the constructor argument. So Value(0) is a number, Value(false) is a boolean, and a null
 * Object* becomes the null type rather than an object. The payload accessors do not check the tag.
 */
#pragma once

#include <cstdint>

#include "player/avm1/heap.h"

namespace gleam::avm1 {

class Object;

// IsNullish depends on this order, with kUndefined and kNull being the two lowest tags.
enum class ValueType : std::uint8_t { kUndefined, kNull, kBoolean, kNumber, kString, kObject };

// A script value. Strings and objects point to cells on the engine's heap; a Value is
// trivially copyable and never owns anything.
class Value {
 public:
  // Zeroing number_ gives undefined a determinate payload.
  Value() : type_(ValueType::kUndefined), number_(0) {}
  Value(bool b) : type_(ValueType::kBoolean), boolean_(b) {}   // NOLINT: implicit by design
  Value(double n) : type_(ValueType::kNumber), number_(n) {}   // NOLINT
  Value(int n) : type_(ValueType::kNumber), number_(n) {}      // NOLINT
  Value(String* s) : type_(ValueType::kString), string_(s) {}  // NOLINT
  // A null pointer yields kNull, which is how the text format code writes a script null:
  // Value(static_cast<Object*>(nullptr)).
  Value(Object* o) : type_(o ? ValueType::kObject : ValueType::kNull), object_(o) {}  // NOLINT
  static Value Null() {
    Value v;
    v.type_ = ValueType::kNull;
    return v;
  }

  ValueType type() const { return type_; }
  bool IsUndefined() const { return type_ == ValueType::kUndefined; }
  bool IsNull() const { return type_ == ValueType::kNull; }
  bool IsNullish() const { return type_ <= ValueType::kNull; }
  bool IsBoolean() const { return type_ == ValueType::kBoolean; }
  bool IsNumber() const { return type_ == ValueType::kNumber; }
  bool IsString() const { return type_ == ValueType::kString; }
  bool IsObject() const { return type_ == ValueType::kObject; }
  bool IsPrimitive() const { return type_ != ValueType::kObject; }

  // These read the union member without checking type_, so callers test with IsBoolean, IsNumber
  // and the like first.
  bool boolean() const { return boolean_; }
  double number() const { return number_; }
  String* string() const { return string_; }
  Object* object() const { return object_; }
  // Returns nullptr for every non-object, including strings and null.
  Object* AsObjectOrNull() const { return type_ == ValueType::kObject ? object_ : nullptr; }

  void Trace(Tracer& tracer) const;

 private:
  ValueType type_;
  union {
    bool boolean_;
    double number_;
    String* string_;
    Object* object_;
  };
};

}  // namespace gleam::avm1

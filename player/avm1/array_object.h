#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "player/avm1/engine.h"

namespace gleam::avm1 {

// An Array: its elements are ordinary properties named by their index, so holes, for..in
// order and prototype lookups behave as for any object; only `length` is its own. Setting
// an index at or past the length raises the length (as a 32-bit signed integer, wrapping as
// Flash's does); lowering the length deletes the elements at and past it.
class ArrayObject final : public Object {
 public:
  explicit ArrayObject(Object* proto) : Object(proto) {}

  bool GetVirtual(Engine& engine, String* key, Value* out) override;
  bool SetVirtual(Engine& engine, String* key, const Value& value) override;
  bool DeleteVirtual(Engine& engine, String* key, bool* deleted) override;

  std::int32_t length() const { return length_; }
  void SetLength(Engine& engine, std::int32_t length);

 private:
  std::int32_t length_ = 0;
};

// The element index a property name stands for: a decimal integer ("-5", "2147483648")
// taken modulo 2^32 as a signed 32-bit number; nothing for other names.
std::optional<std::int32_t> ArrayIndexOf(const String* name);

// A new, empty Array (its prototype is the current Array.prototype).
ArrayObject* NewArrayObject(Engine& engine);
ArrayObject* NewArrayObject(Engine& engine, const std::vector<Value>& values);

// Generic element access, for Array methods applied to any object. Elements are read from
// the object's own plain values, never through its prototype or a getter.
String* IndexName(Engine& engine, std::int64_t index);
std::int32_t LengthOf(Engine& engine, Object* object);
void SetLengthOf(Engine& engine, Object* object, std::int64_t length);
Value GetIndex(Engine& engine, Object* object, std::int64_t index);
void SetIndex(Engine& engine, Object* object, std::int64_t index, const Value& value);
// Writes an element as a new property (the methods that move elements do so, which puts the
// element last in for..in order).
void ReplaceIndex(Engine& engine, Object* object, std::int64_t index, const Value& value);
// Elements past this many are not visited by the methods that walk an array, so a length
// of 2^31 - 1 set by one assignment cannot stall the player.
inline constexpr std::int32_t kMaxArrayWalk = 1 << 20;
// The elements [0, length) as values (holes read as undefined).
std::vector<Value> ElementsOf(Engine& engine, Object* object);

}  // namespace gleam::avm1

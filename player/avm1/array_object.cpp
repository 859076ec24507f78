/*
 * Backs the AVM1 Array. An ArrayObject keeps its elements as ordinary named properties and stores
 * only a 32-bit signed length. GetVirtual reports that length. SetVirtual updates it when length
 * is assigned, or when a numeric key at or past the length is written. SetLength shrinks by
 * removing own index properties in the dropped range, and ArrayIndexOf is the parser both paths
 * use to turn a property name into an index. The free helpers give Array methods a generic view of
 * any object: they use ArrayObject's own length when the object is one, and its length member
 * otherwise.
 */
#include "player/avm1/array_object.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "player/avm1/conversions.h"

namespace gleam::avm1 {

namespace {
constexpr std::size_t kRecreateLimit = 64;
}

// Accepts an optional leading minus followed only by ASCII digits. An empty name, "-" alone, "1.5"
// or "7a" give nothing, while "007" gives 7. Digits wrap, so "4294967297" gives 1.
std::optional<std::int32_t> ArrayIndexOf(const String* name) {
  const std::u16string& t = name->text();
  std::size_t i = 0;
  const bool negative = !t.empty() && t[0] == u'-';
  if (negative) i = 1;
  if (i >= t.size()) return std::nullopt;
  // Digits accumulate modulo 2^32, so the low bits of a long index survive.
  std::uint32_t value = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < u'0' || t[i] > u'9') return std::nullopt;
    value = value * 10u + static_cast<std::uint32_t>(t[i] - u'0');
  }
  // The negation happens on the unsigned value, so it wraps instead of overflowing. "2147483648"
  // and "-2147483648" both end up as INT32_MIN.
  return static_cast<std::int32_t>(negative ? 0u - value : value);
}

bool ArrayObject::GetVirtual(Engine& engine, String* key, Value* out) {
  // Only length is answered here. Returning false means this key is not handled virtually, and
  // that includes element names.
  if (key != engine.Key(engine.atoms.length)) return false;
  *out = Value(static_cast<double>(length_));
  return true;
}

bool ArrayObject::SetVirtual(Engine& engine, String* key, const Value& value) {
  if (key == engine.Key(engine.atoms.length)) {
    // Assigning length converts with ToInt32 and may delete trailing elements through SetLength.
    // Returning true reports the write as handled.
    SetLength(engine, engine.ToInt32(value));
    return true;
  }
  // For an element name the length grows to index + 1, but false is still returned, so the value
  // itself is stored as a normal property. For example, with length 3, setting "7" makes the
  // length 8. The + 1 is done unsigned, so index 2147483647 wraps the length to INT32_MIN.
  if (const auto index = ArrayIndexOf(key); index && *index >= length_)
    SetLength(engine, static_cast<std::int32_t>(static_cast<std::uint32_t>(*index) + 1u));
  return false;
}

bool ArrayObject::DeleteVirtual(Engine& engine, String* key, bool* deleted) {
  // length cannot be deleted: the delete is reported as handled, with deleted set to false.
  if (key != engine.Key(engine.atoms.length)) return false;
  *deleted = false;
  return true;
}

void ArrayObject::SetLength(Engine& engine, std::int32_t length) {
  (void)engine;
  // Only shrinking deletes anything. Growing just records the new length and adds no properties,
  // which leaves holes.
  if (length < length_) {
    // A negative new length clears from index 0, so length = -1 removes every removable element
    // below the old length.
    const std::int32_t from = std::max(length, 0);
    // Keys are collected first and removed afterwards, so properties() is never changed while it
    // is being walked.
    std::vector<String*> doomed;
    for (const Property& p : properties()) {
      const auto index = ArrayIndexOf(p.key);
      if (index && *index >= from && *index < length_ && !(p.flags & kDontDelete)) doomed.push_back(p.key);
    }
    for (String* key : doomed) RemoveOwn(key);
  }
  length_ = length;
}

ArrayObject* NewArrayObject(Engine& engine) {
  Object* proto = nullptr;
  // Uses the current global Array's prototype, so a replaced Array.prototype is honoured. If Array
  // or its prototype is not an object, Object.prototype is used instead.
  if (Object* ctor = engine.GetMember(engine.global(), engine.Intern("Array")).AsObjectOrNull())
    proto = engine.GetMember(ctor, engine.atoms.prototype).AsObjectOrNull();
  return engine.heap().Make<ArrayObject>(proto ? proto : engine.object_prototype());
}

ArrayObject* NewArrayObject(Engine& engine, const std::vector<Value>& values) {
  ArrayObject* array = NewArrayObject(engine);
  for (std::size_t i = 0; i < values.size(); ++i) {
    String* name = IndexName(engine, static_cast<std::int64_t>(i));
    // Elements are Put directly in order 0..n-1 under interned index names, and the length is set
    // once afterwards.
    array->Put(engine.Key(name), name, values[i]);
  }
  array->SetLength(engine, static_cast<std::int32_t>(values.size()));
  return array;
}

String* IndexName(Engine& engine, std::int64_t index) {
  return engine.Intern(std::to_string(index));
}

std::int32_t LengthOf(Engine& engine, Object* object) {
  // An ArrayObject's length comes straight from its field. No member lookup or ToInt32 conversion
  // is involved, unlike for other objects.
  if (auto* array = dynamic_cast<ArrayObject*>(object)) return array->length();
  return engine.ToInt32(engine.GetMember(object, engine.atoms.length));
}

void SetLengthOf(Engine& engine, Object* object, std::int64_t length) {
  engine.SetMember(object, engine.atoms.length, Value(static_cast<double>(length)));
}

Value GetIndex(Engine& engine, Object* object, std::int64_t index) {
  const Property* p = object->FindOwn(engine.Key(IndexName(engine, index)));
  return p != nullptr && !p->is_accessor ? p->value : Value();
}

void SetIndex(Engine& engine, Object* object, std::int64_t index, const Value& value) {
  engine.SetMember(object, IndexName(engine, index), value);
}

void ReplaceIndex(Engine& engine, Object* object, std::int64_t index, const Value& value) {
  String* name = IndexName(engine, index);
  String* key = engine.Key(name);
  // Removing from a large property map costs a pass over it, so large arrays are written in
  // place; their for..in order is then not Flash's, which scripts do not rely on at that size.
  if (object->properties().size() <= kRecreateLimit) {
    // For small objects, a removable existing element is deleted first, so SetMember re-adds it at
    // the end of the property order. A DontDelete element is overwritten where it stands.
    if (const Property* p = object->FindOwn(key); p != nullptr && !(p->flags & kDontDelete))
      object->RemoveOwn(key);
  }
  engine.SetMember(object, name, value);
}

std::vector<Value> ElementsOf(Engine& engine, Object* object) {
  // The length is capped at kMaxArrayWalk, and a zero or negative length yields an empty vector.
  const std::int32_t length = std::min(LengthOf(engine, object), kMaxArrayWalk);
  std::vector<Value> values;
  if (length <= 0) return values;
  values.reserve(static_cast<std::size_t>(length));
  for (std::int32_t i = 0; i < length; ++i) values.push_back(GetIndex(engine, object, i));
  return values;
}

}  // namespace gleam::avm1

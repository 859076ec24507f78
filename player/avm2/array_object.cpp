// The storage of Array instances: a dense part with holes and the elements far beyond it.
#include <cmath>

#include "player/avm2/builtins.h"

namespace gleam::avm2 {
namespace {

// An element this far past the dense part goes to the sparse list instead of growing it.
constexpr std::uint32_t kDenseGap = 1024;
// Indices at or above this (16777216) always go to the sparse list, however close they are to the
// dense part.
constexpr std::uint32_t kMaxDense = 1u << 24;

using SparseEntry = std::pair<std::uint32_t, Value>;

// Binary search that relies on `sparse` being kept sorted by index. It returns the first entry
// whose index is at least `index`, or end() if there is none.
auto SparseFind(std::vector<SparseEntry>& sparse, std::uint32_t index) {
  return std::lower_bound(sparse.begin(), sparse.end(), index,
                          [](const SparseEntry& entry, std::uint32_t i) { return entry.first < i; });
}

}  // namespace

ArrayObject* AsArray(const Value& v) {
  if (v.IsObject() && v.object->kind() == ObjectKind::kArray) return static_cast<ArrayObject*>(v.object);
  return nullptr;
}

// Accepts a non-negative int, an integral Number in [0, 4294967295), or a canonical decimal
// string. For example, "0" and "42" are accepted, while "007", "-1", "1.5" and "4294967295" are
// not. Any other tag is refused.
bool ArrayIndex(VM& vm, const Value& key, std::uint32_t* index) {
  (void)vm;
  if (key.tag == Tag::kInt) {
    if (key.integer < 0) return false;
    *index = static_cast<std::uint32_t>(key.integer);
    return true;
  }
  if (key.tag == Tag::kNumber) {
    const double d = key.number;
    if (d >= 0 && d < 4294967295.0 && d == std::floor(d)) {
      *index = static_cast<std::uint32_t>(d);
      return true;
    }
    return false;
  }
  if (key.tag == Tag::kString) {
    const std::u16string& s = key.string->text();
    // Ten digits is the most an accepted index can have, so the uint64 accumulator below cannot
    // overflow.
    if (s.empty() || s.size() > 10 || (s.size() > 1 && s[0] == '0')) return false;
    std::uint64_t value = 0;
    for (char16_t c : s) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value >= 4294967295ull) return false;
    *index = static_cast<std::uint32_t>(value);
    return true;
  }
  return false;
}

// Null and undefined elements contribute empty text but keep their separator. For example, [1,
// null, 2] joined with "," gives "1,,2".
std::u16string JoinArray(VM& vm, const std::vector<Value>& values, const std::u16string& separator) {
  std::u16string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += separator;
    if (!values[i].IsNullish()) out += vm.ToText(values[i]);
  }
  return out;
}

// Shrinking cuts the dense part and drops every sparse entry at or beyond `length`. Growing only
// changes length_ and adds no storage.
void ArrayObject::SetLength(std::uint32_t length) {
  if (length < values.size()) values.resize(length);
  sparse.erase(SparseFind(sparse, length), sparse.end());
  length_ = length;
}

const Value* ArrayObject::Own(std::uint32_t index) const {
  if (index < values.size()) return IsArrayHole(values[index]) ? nullptr : &values[index];
  // The cast is only there because SparseFind takes a mutable vector; nothing is modified here.
  auto& list = const_cast<std::vector<SparseEntry>&>(sparse);
  const auto it = SparseFind(list, index);
  return it != list.end() && it->first == index ? &it->second : nullptr;
}

// A hole passed in is stored as undefined, so writing never creates a hole. Length grows to index
// + 1 when the index is past the current length.
void ArrayObject::Put(std::uint32_t index, const Value& stored) {
  const Value value = IsArrayHole(stored) ? Value() : stored;
  length_ = std::max(Length(), index + 1);
  if (index < values.size()) {
    values[index] = value;
    return;
  }
  const std::size_t size = values.size();
  // The dense part grows when the gap is under 1024 or the index is less than twice its size. For
  // example, with size 10 and index 500 it grows to 501. With size 3000 and index 5000 the gap is
  // 2000, but 5000 < 6000, so it grows too. With size 0 and index 2000, the element goes sparse.
  if (index < kMaxDense && (index - size < kDenseGap || index < 2 * size)) {
    values.resize(index + 1, ArrayHole());
    // Sparse elements the dense part now covers move into it.
    auto covered = SparseFind(sparse, index + 1);
    for (auto it = sparse.begin(); it != covered; ++it) values[it->first] = it->second;
    sparse.erase(sparse.begin(), covered);
    values[index] = value;
    return;
  }
  // Inserting at the lower bound keeps `sparse` sorted for later searches.
  const auto it = SparseFind(sparse, index);
  if (it != sparse.end() && it->first == index)
    it->second = value;
  else
    sparse.insert(it, {index, value});
}

// A dense slot becomes a hole rather than shrinking the vector, and length is left unchanged.
void ArrayObject::Remove(std::uint32_t index) {
  if (index < values.size()) {
    values[index] = ArrayHole();
    return;
  }
  const auto it = SparseFind(sparse, index);
  if (it != sparse.end() && it->first == index) sparse.erase(it);
}

// Own elements come first. Then the prototype chain is walked: array prototypes are searched by
// index, and any other prototype's dynamic properties by the index's decimal name, which is
// interned at most once.
Value ArrayObject::Element(VM& vm, std::uint32_t index, bool* present) {
  if (present) *present = true;
  if (const Value* own = Own(index)) return *own;
  String* name = nullptr;
  for (Object* p = proto(); p; p = p->proto()) {
    if (p->kind() == ObjectKind::kArray)
      if (const Value* own = static_cast<ArrayObject*>(p)->Own(index)) return *own;
    if (DynamicProperties* dyn = p->dynamic_if_any()) {
      if (!name) name = vm.Intern(NumberToString(index));
      if (Value* v = dyn->Find(name)) return *v;
    }
  }
  if (present) *present = false;
  return Value();
}

// Results come out in ascending index order, because dense indices all lie below the sparse ones.
std::vector<std::pair<std::uint32_t, Value>> ArrayObject::Entries() const {
  std::vector<SparseEntry> entries;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (!IsArrayHole(values[i])) entries.emplace_back(static_cast<std::uint32_t>(i), values[i]);
  entries.insert(entries.end(), sparse.begin(), sparse.end());
  return entries;
}

// Rebuilds through Put, so each entry chooses dense or sparse storage afresh. The final SetLength
// may then drop entries at or beyond `length`.
void ArrayObject::Assign(const std::vector<std::pair<std::uint32_t, Value>>& entries, std::uint32_t length) {
  values.clear();
  sparse.clear();
  length_ = 0;
  for (const auto& [index, value] : entries) Put(index, value);
  SetLength(length);
}

bool ArrayObject::GetKey(VM& vm, const Value& key, Value* out) {
  std::uint32_t index;
  if (!ArrayIndex(vm, key, &index)) return false;
  bool present = false;
  *out = Element(vm, index, &present);
  return present;
}

bool ArrayObject::SetKey(VM& vm, const Value& key, const Value& value) {
  std::uint32_t index;
  if (!ArrayIndex(vm, key, &index)) return false;
  Put(index, value);
  return true;
}

// Only own elements count. A non-index or absent key returns false and leaves `*has` untouched.
bool ArrayObject::HasKey(VM& vm, const Value& key, bool* has) {
  std::uint32_t index;
  if (!ArrayIndex(vm, key, &index) || !Own(index)) return false;
  *has = true;
  return true;
}

bool ArrayObject::DeleteKey(VM& vm, const Value& key, bool* deleted) {
  std::uint32_t index;
  if (!ArrayIndex(vm, key, &index) || !Own(index)) return false;
  Remove(index);
  *deleted = true;
  return true;
}

// Every dense slot is counted, holes included; holes then enumerate with an undefined name.
std::uint32_t ArrayObject::EnumCount() const {
  return static_cast<std::uint32_t>(values.size() + sparse.size()) + Object::EnumCount();
}

Value ArrayObject::EnumName(VM& vm, std::uint32_t index) {
  if (index >= 1 && index <= values.size())
    return IsArrayHole(values[index - 1]) ? Value() : Value::Uint(index - 1);
  index -= static_cast<std::uint32_t>(values.size());
  // Element names enumerate as numbers, as Flash Player gives them.
  if (index >= 1 && index <= sparse.size()) return Value::Uint(sparse[index - 1].first);
  return Object::EnumName(vm, index - static_cast<std::uint32_t>(sparse.size()));
}

Value ArrayObject::EnumValue(VM& vm, std::uint32_t index) {
  if (index >= 1 && index <= values.size())
    return IsArrayHole(values[index - 1]) ? Value() : values[index - 1];
  index -= static_cast<std::uint32_t>(values.size());
  if (index >= 1 && index <= sparse.size()) return sparse[index - 1].second;
  return Object::EnumValue(vm, index - static_cast<std::uint32_t>(sparse.size()));
}

// Holes are passed to TraceValue just like ordinary values.
void ArrayObject::Trace(Tracer& tracer) const {
  Object::Trace(tracer);
  for (const Value& v : values) TraceValue(tracer, v);
  for (const auto& entry : sparse) TraceValue(tracer, entry.second);
}

// The given values become the dense part as is, and the sparse list starts empty.
Object* VM::NewArray(std::vector<Value> values) {
  ArrayObject* array = heap_.Make<ArrayObject>();
  array->Init(array_class, array_class->instance_traits, array_class->prototype);
  array->values = std::move(values);
  return array;
}

}  // namespace gleam::avm2

// Array.
#include <algorithm>
#include <cmath>
#include <functional>

#include "player/avm2/builtins.h"

namespace gleam::avm2 {
namespace {

// Bit values for the flags that Sort and SortOn read. They match the class constants that
// InstallArrayClass defines, so scripts can combine them: DESCENDING | NUMERIC gives 18, which
// compares numbers and reverses the order.
enum SortFlags : std::uint32_t {
  kCaseInsensitive = 1,
  kDescending = 2,
  kUniqueSort = 4,
  kReturnIndexedArray = 8,
  kNumeric = 16,
};

// Walks longer than this visit the own elements only (a length may reach 2^32 - 1).
constexpr std::uint32_t kWalkLimit = 1u << 20;

// Allocation hook for the Array class. The class argument is ignored, so every instance made
// through it is a plain ArrayObject.
Object* AllocArray(VM& vm, ClassObject*) {
  return vm.heap().Make<ArrayObject>();
}

// Resolves the receiver of an Array method. Anything AsArray rejects raises a TypeError naming the
// receiver's class, so callers use the result with no null check.
ArrayObject* This(VM& vm, const Value& self) {
  ArrayObject* array = AsArray(self);
  if (!array) vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(self), u"Array"});
  return array;
}

// Validates a length argument. The test !(d >= 0) also catches NaN, because comparisons with NaN
// are false. Negative, fractional or too-large values raise a RangeError carrying the number's
// text: 3.5 fails, while 4294967295 passes.
std::uint32_t ToLength(VM& vm, const Value& v) {
  const double d = vm.ToNumber(v);
  if (!(d >= 0) || d != std::floor(d) || d > 4294967295.0)
    vm.ThrowError(ErrorType::kRangeError, 1005, {NumberToString(d)});
  return static_cast<std::uint32_t>(d);
}

// A single numeric argument sets only the length, leaving every element a hole. Any other argument
// list becomes the dense elements, so new Array("3") holds one element, "3", while new Array(-1)
// throws inside ToLength.
void ArrayCtor(VM& vm, Object* instance, Args args) {
  auto* array = static_cast<ArrayObject*>(instance);
  if (args.size() == 1 && args[0].IsNumeric()) {
    array->SetLength(ToLength(vm, args[0]));
    return;
  }
  array->values.assign(args.begin(), args.end());
}

// Calling Array as a plain function constructs it exactly as new does.
Value ArrayCall(VM& vm, ClassObject* klass, Args args) {
  return Value::Obj(vm.ConstructClass(klass, args));
}

Value Length(VM& vm, Value self, Args) {
  return Value::Uint(This(vm, self)->Length());
}

// The new length is validated before anything changes, so a bad value throws and leaves the array
// intact.
Value SetLength(VM& vm, Value self, Args args) {
  ArrayObject* array = This(vm, self);
  array->SetLength(ToLength(vm, Arg(args, 0)));
  return Value();
}

// Calls `visit(index, value)` for the elements in [start, end) as a script reads them, holes
// that no prototype fills skipped; over a long range, for the own elements only.
template <typename Visit>
void Walk(VM& vm, ArrayObject* array, std::uint32_t start, std::uint32_t end, Visit visit) {
  // An empty or inverted range visits nothing, so callers may pass an end below the start.
  if (start >= end) return;
  // A range of up to 2^20 (1048576) indices probes each index through Element, so values a
  // prototype supplies for holes are visited too.
  if (end - start <= kWalkLimit) {
    for (std::uint32_t i = start; i < end; ++i) {
      bool present = false;
      const Value v = array->Element(vm, i, &present);
      if (present) visit(i, v);
    }
    return;
  }
  // Over a longer range only the own entries that fall inside it are visited; prototype-supplied
  // elements are not seen.
  for (const auto& [index, value] : array->Entries())
    if (index >= start && index < end) visit(index, value);
}

// Each argument goes at the current length. Once the length reaches 2^32 - 1, a RangeError stops
// the call, but arguments already pushed stay. The new length is returned.
Value Push(VM& vm, Value self, Args args) {
  ArrayObject* array = This(vm, self);
  for (const Value& v : args) {
    if (array->Length() == 0xFFFFFFFFu) vm.ThrowError(ErrorType::kRangeError, 1005, {u"4294967296"});
    array->Put(array->Length(), v);
  }
  return Value::Uint(array->Length());
}

// Removes the last element the array holds and shortens it by one.
Value Pop(VM& vm, Value self, Args) {
  // An empty array returns undefined and keeps length 0, which avoids computing length - 1 on
  // zero.
  ArrayObject* array = This(vm, self);
  const std::uint32_t length = array->Length();
  if (length == 0) return Value();
  Value v;
  // The sparse entries lie above the dense part and are sorted by index, so the last one is the
  // highest-indexed own element.
  if (!array->sparse.empty()) {
    v = array->sparse.back().second;
    array->sparse.pop_back();
  } else {
    // Otherwise the dense part is scanned from the top, skipping holes, and the first element
    // found is removed.
    for (std::size_t i = array->values.size(); i-- > 0;) {
      if (IsArrayHole(array->values[i])) continue;
      v = array->values[i];
      array->Remove(static_cast<std::uint32_t>(i));
      break;
    }
  }
  // The length always drops by exactly one, whichever element was taken. For example, length 10
  // with an own element only at index 3 returns that element and leaves length 9.
  array->SetLength(length - 1);
  return v;
}

Value Shift(VM& vm, Value self, Args) {
  ArrayObject* array = This(vm, self);
  const std::uint32_t length = array->Length();
  if (length == 0) return Value();
  // Element reads through the prototypes, so a hole at index 0 can return a prototype's value.
  const Value first = array->Element(vm, 0);
  // With no sparse part, erasing the first dense value shifts every other element down by one.
  if (array->sparse.empty()) {
    if (!array->values.empty()) array->values.erase(array->values.begin());
    array->SetLength(length - 1);
    return first;
  }
  // Otherwise every own entry moves down one index, entry 0 is dropped, and Assign rebuilds the
  // storage with the shorter length.
  auto entries = array->Entries();
  std::vector<std::pair<std::uint32_t, Value>> moved;
  for (const auto& [index, value] : entries)
    if (index > 0) moved.emplace_back(index - 1, value);
  array->Assign(moved, length - 1);
  return first;
}

Value Unshift(VM& vm, Value self, Args args) {
  ArrayObject* array = This(vm, self);
  const std::uint32_t length = array->Length();
  const auto count = static_cast<std::uint32_t>(args.size());
  // The new length is checked before any change. Length 4294967294 with two arguments throws, and
  // the error reports 4294967296.
  if (count > 0xFFFFFFFFu - length)
    vm.ThrowError(ErrorType::kRangeError, 1005, {NumberToString(double(length) + count)});
  // With no sparse part, the items are inserted in front of the dense values.
  if (array->sparse.empty()) {
    array->values.insert(array->values.begin(), args.begin(), args.end());
    array->SetLength(length + count);
    return Value::Uint(array->Length());
  }
  // Otherwise the items take indices 0 to count - 1 and each own entry moves up by count. This
  // keeps the index order Assign requires.
  std::vector<std::pair<std::uint32_t, Value>> moved;
  for (std::uint32_t i = 0; i < count; ++i) moved.emplace_back(i, args[i]);
  for (const auto& [index, value] : array->Entries()) moved.emplace_back(index + count, value);
  array->Assign(moved, length + count);
  return Value::Uint(array->Length());
}

// The elements joined by `separator`; undefined and null give empty text.
std::u16string Joined(VM& vm, ArrayObject* array, const std::u16string& separator, bool locale) {
  // Lengths above 16 * 2^20 raise an Error before any text is built.
  const std::uint32_t length = array->Length();
  if (length > kWalkLimit * 16) vm.ThrowError(ErrorType::kError, 1000);
  std::u16string out;
  // Every index is visited, holes included, so separators stay in place: [1, , 3] joins to "1,,3".
  for (std::uint32_t i = 0; i < length; ++i) {
    if (i) out += separator;
    const Value v = array->Element(vm, i);
    if (v.IsNullish()) continue;
    // The locale form calls each element's toLocaleString and converts the result to text.
    // CheckMemory runs after each piece is appended.
    out += locale ? vm.ToText(vm.CallPublic(v, u"toLocaleString", {})) : vm.ToText(v);
    vm.CheckMemory();
  }
  return out;
}

Value Join(VM& vm, Value self, Args args) {
  ArrayObject* array = This(vm, self);
  // A missing or undefined separator means ","; any other value, null included, is converted with
  // ToText.
  const std::u16string separator = args.empty() || args[0].IsUndefined() ? u"," : vm.ToText(args[0]);
  return vm.Str(Joined(vm, array, separator, false));
}

Value ToStringNative(VM& vm, Value self, Args) {
  // The prototype object answers with empty text before the check in This runs.
  if (self.IsObject() && self.object == vm.array_class->prototype) return vm.Str(u"");
  return vm.Str(Joined(vm, This(vm, self), u",", false));
}

Value ToLocaleStringNative(VM& vm, Value self, Args) {
  if (self.IsObject() && self.object == vm.array_class->prototype) return vm.Str(u"");
  return vm.Str(Joined(vm, This(vm, self), u",", true));
}

// The own elements reversed, from index 0; the rest of the length is holes.
Value Reverse(VM& vm, Value self, Args) {
  ArrayObject* array = This(vm, self);
  const std::uint32_t length = array->Length();
  // The array is reversed in place only when it is fully dense: no sparse part, no holes, and the
  // dense part as long as the length.
  if (array->sparse.empty() && array->values.size() == length &&
      std::none_of(array->values.begin(), array->values.end(), IsArrayHole)) {
    std::reverse(array->values.begin(), array->values.end());
    return self;
  }
  // Otherwise the own entries are packed from index 0 in reverse order. Length 5 with a at 1 and b
  // at 3 becomes b at 0 and a at 1, with holes up to length 5.
  auto entries = array->Entries();
  std::vector<std::pair<std::uint32_t, Value>> reversed;
  std::uint32_t next = 0;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) reversed.emplace_back(next++, it->second);
  array->Assign(reversed, length);
  return self;
}

// Appends `source`'s elements (holes kept) at `out`'s end.
void AppendArray(ArrayObject* out, ArrayObject* source) {
  // Source indices are shifted by out's current length, so holes inside the source keep their
  // places.
  const std::uint32_t base = out->Length();
  const std::uint32_t length = source->Length();
  for (const auto& [index, value] : source->Entries())
    if (static_cast<std::uint64_t>(base) + index < 0xFFFFFFFFu) out->Put(base + index, value);
  // The length grows by the source's full length, trailing holes included, capped at 2^32 - 1.
  out->SetLength(
      static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(base) + length, 0xFFFFFFFFu)));
}

Value Concat(VM& vm, Value self, Args args) {
  // The result starts with a copy of self. Array arguments are flattened one level, and any other
  // value is appended as one element unless out is already at the maximum length.
  auto* out = static_cast<ArrayObject*>(vm.NewArray());
  AppendArray(out, This(vm, self));
  for (const Value& v : args) {
    if (ArrayObject* other = AsArray(v))
      AppendArray(out, other);
    else if (out->Length() < 0xFFFFFFFFu)
      out->Put(out->Length(), v);
  }
  return Value::Obj(out);
}

// An index counted from the end when negative, clamped to [0, length].
std::uint32_t RelativeIndex(VM& vm, const Value& v, std::uint32_t length, double fallback) {
  // An undefined argument takes the fallback and NaN becomes 0. With length 10: -3 gives 7, -20
  // gives 0, and 15 gives 10.
  double d = v.IsUndefined() ? fallback : vm.ToNumber(v);
  if (std::isnan(d)) d = 0;
  d = std::trunc(d);
  if (d < 0) d = std::max(0.0, static_cast<double>(length) + d);
  return static_cast<std::uint32_t>(std::min(d, static_cast<double>(length)));
}

Value Slice(VM& vm, Value self, Args args) {
  ArrayObject* array = This(vm, self);
  const std::uint32_t length = array->Length();
  const std::uint32_t start = RelativeIndex(vm, Arg(args, 0), length, 0);
  // The end falls back to 4294967295, which clamps to the length, so slice(n) runs to the end.
  const std::uint32_t end = RelativeIndex(vm, Arg(args, 1), length, 4294967295.0);
  auto* out = static_cast<ArrayObject*>(vm.NewArray());
  // The copied elements are renumbered from 0, and prototype values for holes are copied as well.
  Walk(vm, array, start, end, [&](std::uint32_t i, const Value& v) { out->Put(i - start, v); });
  // The result's length is end - start even when the range ends in holes.
  out->SetLength(end > start ? end - start : 0);
  return Value::Obj(out);
}

// Removes `count` elements at `start` and puts `items` in their place; returns the removed.
ArrayObject* SpliceAt(VM& vm, ArrayObject* array, std::uint32_t start, std::uint32_t count, Args items) {
  // Callers keep start + count within the length: Splice clamps count, and InsertAt and RemoveAt
  // pass safe values.
  const std::uint32_t length = array->Length();
  auto* removed = static_cast<ArrayObject*>(vm.NewArray());
  // The removed elements are read as a script reads them, prototype values included. The removed
  // array's length is count.
  Walk(vm, array, start, start + count, [&](std::uint32_t i, const Value& v) { removed->Put(i - start, v); });
  removed->SetLength(count);
  const auto inserted = static_cast<std::uint32_t>(items.size());
  // The new length is computed in 64 bits and rejected above 2^32 - 1 before any change.
  const std::uint64_t new_length = std::uint64_t(length) - count + inserted;
  if (new_length > 0xFFFFFFFFu)
    vm.ThrowError(ErrorType::kRangeError, 1005, {NumberToString(double(new_length))});
  // The fast path needs a dense part that covers the whole length. Holes inside it are erased and
  // inserted like any other value.
  if (array->sparse.empty() && array->values.size() == length) {
    auto& values = array->values;
    values.erase(values.begin() + start, values.begin() + start + count);
    values.insert(values.begin() + start, items.begin(), items.end());
    array->SetLength(static_cast<std::uint32_t>(new_length));
    return removed;
  }
  // Otherwise the storage is rebuilt in index order: own entries below start, then the items, then
  // the shifted tail. Assign then installs it.
  std::vector<std::pair<std::uint32_t, Value>> entries;
  for (const auto& [index, value] : array->Entries()) {
    if (index < start) entries.emplace_back(index, value);
  }
  for (std::uint32_t i = 0; i < inserted; ++i) entries.emplace_back(start + i, items[i]);
  // The elements after the removed ones move as a script reads them, prototypes' included.
  Walk(vm, array, start + count, length,
       [&](std::uint32_t i, const Value& v) { entries.emplace_back(i - count + inserted, v); });
  array->Assign(entries, static_cast<std::uint32_t>(new_length));
  return removed;
}

Value Splice(VM& vm, Value self, Args args) {
  ArrayObject* array = This(vm, self);
  // With no arguments, nothing is removed and the result is undefined rather than an empty array.
  if (args.empty()) return Value();
  const std::uint32_t length = array->Length();
  const std::uint32_t start = RelativeIndex(vm, args[0], length, 0);
  // The count defaults to everything from start onward.
  std::uint32_t count = length - start;
  if (args.size() > 1) {
    // The count is truncated. NaN or a negative count means 0, and it is capped at what remains:
    // length 5 with splice(3, 10) removes 2 elements.
    const double d = std::trunc(vm.ToNumber(args[1]));
    count = std::isnan(d) || d < 0 ? 0 : static_cast<std::uint32_t>(std::min(d, static_cast<double>(count)));
  }
  return Value::Obj(SpliceAt(vm, array, start, count, args.size() > 2 ? args.subspan(2) : Args()));
}

Value InsertAt(VM& vm, Value self, Args args) {
  ArrayObject* array = This(vm, self);
  // The index may count from the end. Exactly one item is inserted, and it is undefined when none
  // is given.
  const std::uint32_t start = RelativeIndex(vm, Arg(args, 0), array->Length(), 0);
  const Value item = Arg(args, 1);
  SpliceAt(vm, array, start, 0, Args(&item, 1));
  return Value();
}

Value RemoveAt(VM& vm, Value self, Args args) {
  ArrayObject* array = This(vm, self);
  const std::uint32_t length = array->Length();
  const double d = std::trunc(vm.ToNumber(Arg(args, 0)));
  // A negative index counts from the end and NaN becomes 0. With length 4, removeAt(-1) removes
  // index 3, while an index of 4 or more returns undefined.
  const double index = std::isnan(d) ? 0 : d < 0 ? std::max(0.0, length + d) : d;
  if (index >= length) return Value();
  ArrayObject* removed = SpliceAt(vm, array, static_cast<std::uint32_t>(index), 1, {});
  return removed->Element(vm, 0);
}

Value IndexOf(VM& vm, Value self, Args args) {
  ArrayObject* array = This(vm, self);
  const Value needle = Arg(args, 0);
  const std::uint32_t length = array->Length();
  // The search start may count from the end. Walk keeps going after a match, but only the first
  // match is recorded.
  const std::uint32_t start = RelativeIndex(vm, Arg(args, 1), length, 0);
  std::int64_t found = -1;
  Walk(vm, array, start, length, [&](std::uint32_t i, const Value& v) {
    if (found < 0 && vm.StrictEquals(v, needle)) found = i;
  });
  return Value::Number(static_cast<double>(found));
}

Value LastIndexOf(VM& vm, Value self, Args args) {
  ArrayObject* array = This(vm, self);
  const Value needle = Arg(args, 0);
  const std::uint32_t length = array->Length();
  // Without a second argument, the search starts from 4294967294, which clamps to length - 1.
  double from = args.size() > 1 ? std::trunc(vm.ToNumber(args[1])) : 4294967294.0;
  if (std::isnan(from)) from = 0;
  // A negative start counts from the end and stops at 0. With length 5, -2 gives 3; -10 gives 0,
  // and then only index 0 is checked.
  if (from < 0) from = std::max(0.0, from + static_cast<double>(length));
  if (length == 0) return Value::Int(-1);
  const auto last = static_cast<std::uint32_t>(std::min(from, static_cast<double>(length - 1)));
  std::int64_t found = -1;
  // The walk runs forward to last, so the final match is the highest index at or below the start.
  Walk(vm, array, 0, last + 1, [&](std::uint32_t i, const Value& v) {
    if (vm.StrictEquals(v, needle)) found = i;
  });
  return Value::Number(static_cast<double>(found));
}

// every, some, forEach, map, filter: a callback over (element, index, array).
enum class Iteration { kEvery, kSome, kForEach, kMap, kFilter };

Value Iterate(VM& vm, Value self, Args args, Iteration kind) {
  ArrayObject* array = This(vm, self);
  const Value callback = Arg(args, 0);
  const Value receiver = Arg(args, 1);
  std::vector<Value> out;
  // A null or undefined callback returns the neutral result without calling anything: true, false,
  // undefined, or a new empty array.
  if (callback.IsNullish())
    return kind == Iteration::kEvery     ? Value::Bool(true)
           : kind == Iteration::kSome    ? Value::Bool(false)
           : kind == Iteration::kForEach ? Value()
                                         : Value::Obj(vm.NewArray());
  // A bound method closure combined with a non-null receiver raises a TypeError before any call.
  if (callback.IsObject() && callback.object->kind() == ObjectKind::kFunction) {
    if (auto* closure = dynamic_cast<MethodClosure*>(callback.object);
        closure && closure->bound && !receiver.IsNullish())
      vm.ThrowError(ErrorType::kTypeError, 1510);
  }
  const std::uint32_t length = array->Length();
  std::vector<std::uint32_t> indices;
  // Over a long length only the own indices, captured here, are visited.
  if (length > kWalkLimit) {
    for (const auto& entry : array->Entries()) indices.push_back(entry.first);
  }
  const std::size_t count = length > kWalkLimit ? indices.size() : length;
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint32_t i = length > kWalkLimit ? indices[k] : static_cast<std::uint32_t>(k);
    // The length is checked again on every step, so a callback that shortens the array ends the
    // loop.
    if (i >= array->Length()) break;
    const Value element = array->Element(vm, i);
    const Value call_args[] = {element, Value::Uint(i), self};
    // A null or undefined receiver becomes null as the callback's this.
    const Value result = vm.Call(callback, receiver.IsNullish() ? Value::Null() : receiver, call_args);
    // Every stops at the first falsy result and some at the first truthy one. Map keeps each
    // result and filter keeps each element whose result is truthy.
    switch (kind) {
      case Iteration::kEvery:
        if (!vm.ToBoolean(result)) return Value::Bool(false);
        break;
      case Iteration::kSome:
        if (vm.ToBoolean(result)) return Value::Bool(true);
        break;
      case Iteration::kForEach: break;
      case Iteration::kMap: out.push_back(result); break;
      case Iteration::kFilter:
        if (vm.ToBoolean(result)) out.push_back(element);
        break;
    }
  }
  switch (kind) {
    case Iteration::kEvery: return Value::Bool(true);
    case Iteration::kSome: return Value::Bool(false);
    case Iteration::kForEach: return Value();
    // Map and filter return a new dense array of the collected values.
    default: return Value::Obj(vm.NewArray(std::move(out)));
  }
}

Value Every(VM& vm, Value self, Args args) {
  return Iterate(vm, self, args, Iteration::kEvery);
}
Value Some(VM& vm, Value self, Args args) {
  return Iterate(vm, self, args, Iteration::kSome);
}
Value ForEach(VM& vm, Value self, Args args) {
  return Iterate(vm, self, args, Iteration::kForEach);
}
Value Map(VM& vm, Value self, Args args) {
  return Iterate(vm, self, args, Iteration::kMap);
}
Value Filter(VM& vm, Value self, Args args) {
  return Iterate(vm, self, args, Iteration::kFilter);
}

// A merge sort of indices that stays in bounds whatever the comparison answers.
void MergeSort(std::vector<std::size_t>& items, const std::function<int(std::size_t, std::size_t)>& compare) {
  // Bottom-up passes with doubling run width. Each pass writes every slot of buffer, so swapping
  // the two vectors is all it takes to move on.
  std::vector<std::size_t> buffer(items.size());
  for (std::size_t width = 1; width < items.size(); width *= 2) {
    for (std::size_t left = 0; left < items.size(); left += 2 * width) {
      const std::size_t mid = std::min(left + width, items.size()),
                        right = std::min(left + 2 * width, items.size());
      std::size_t i = left, j = mid, k = left;
      while (i < mid && j < right) buffer[k++] = compare(items[j], items[i]) < 0 ? items[j++] : items[i++];
      while (i < mid) buffer[k++] = items[i++];
      while (j < right) buffer[k++] = items[j++];
    }
    items.swap(buffer);
  }
}

int CompareDefault(VM& vm, const Value& a, const Value& b, std::uint32_t flags) {
  // In numeric mode NaN compares greater than every number, so it sorts last, and two NaNs compare
  // equal.
  if (flags & kNumeric) {
    const double x = vm.ToNumber(a), y = vm.ToNumber(b);
    if (std::isnan(x) && std::isnan(y)) return 0;
    if (std::isnan(x)) return 1;
    if (std::isnan(y)) return -1;
    return x < y ? -1 : x > y ? 1 : 0;
  }
  // Text compares by UTF-16 code units. The case-insensitive flag lowers only ASCII A to Z, so "b"
  // and "B" compare equal under it.
  std::u16string x = vm.ToText(a), y = vm.ToText(b);
  if (flags & kCaseInsensitive) {
    for (auto& c : x)
      if (c >= 'A' && c <= 'Z') c += 32;
    for (auto& c : y)
      if (c >= 'A' && c <= 'Z') c += 32;
  }
  return x < y ? -1 : x > y ? 1 : 0;
}

// Sorts `values` by `compare`; undefined goes last. Returns false when UNIQUESORT finds equal
// elements. The order of the sorted elements goes to `order`.
bool SortIndices(VM& vm, const std::vector<Value>& values, std::uint32_t flags,
                 const std::function<int(const Value&, const Value&)>& compare,
                 std::vector<std::size_t>& order) {
  order.clear();
  std::vector<std::size_t> undefined;
  // Undefined elements are set aside and appended after sorting, so they end up last even in
  // descending order.
  for (std::size_t i = 0; i < values.size(); ++i) (values[i].IsUndefined() ? undefined : order).push_back(i);
  bool duplicate = false;
  MergeSort(order, [&](std::size_t x, std::size_t y) {
    int c = compare(values[x], values[y]);
    // A duplicate is recorded whenever a pair the merge compares gives 0; pairs the merge never
    // compares are not checked.
    if (c == 0) duplicate = true;
    // Descending order negates the comparison after the duplicate check, so equality is seen
    // either way.
    if (flags & kDescending) c = -c;
    return c;
  });
  order.insert(order.end(), undefined.begin(), undefined.end());
  (void)vm;
  // The sort fails only when UNIQUESORT is set and a duplicate was seen.
  return !((flags & kUniqueSort) && duplicate);
}

// The elements as a script reads them; a long sparse array gives its own elements only.
std::vector<Value> ElementsOf(VM& vm, ArrayObject* array) {
  std::vector<Value> elements;
  if (array->Length() > kWalkLimit) {
    for (const auto& entry : array->Entries()) elements.push_back(entry.second);
    return elements;
  }
  // Holes that no prototype fills are left as the default undefined Value, so they sort last.
  elements.resize(array->Length());
  Walk(vm, array, 0, array->Length(), [&](std::uint32_t i, const Value& v) { elements[i] = v; });
  return elements;
}

// Sorts the array in place (the undefined elements end as holes) or gives the sorted order.
Value SortedResult(VM& vm, Value self, ArrayObject* array, std::uint32_t flags,
                   const std::function<int(const Value&, const Value&)>& compare) {
  const std::vector<Value> elements = ElementsOf(vm, array);
  std::vector<std::size_t> order;
  // A failed UNIQUESORT returns 0 and leaves the array unchanged.
  if (!SortIndices(vm, elements, flags, compare, order)) return Value::Int(0);
  // With RETURNINDEXEDARRAY the array is not modified. The result lists positions in the element
  // list, which are array indices unless the array is longer than the walk limit.
  if (flags & kReturnIndexedArray) {
    std::vector<Value> indices;
    for (std::size_t i : order) indices.push_back(Value::Int(static_cast<std::int32_t>(i)));
    return Value::Obj(vm.NewArray(std::move(indices)));
  }
  const std::uint32_t length = array->Length();
  std::vector<std::pair<std::uint32_t, Value>> sorted;
  // The undefined elements come last, so the loop stops at the first one. Assign keeps the old
  // length, which turns them into trailing holes: [c, undefined, a] becomes a, c and a hole, with
  // length 3.
  for (std::size_t i : order) {
    if (elements[i].IsUndefined()) break;
    sorted.emplace_back(static_cast<std::uint32_t>(sorted.size()), elements[i]);
  }
  array->Assign(sorted, length);
  return self;
}

Value Sort(VM& vm, Value self, Args args) {
  ArrayObject* array = This(vm, self);
  Value comparator;
  std::uint32_t flags = 0;
  // Each argument is checked in turn. The last function becomes the comparator and the last
  // numeric value becomes the flags.
  for (const Value& arg : args) {
    if (arg.IsObject() && arg.object->kind() == ObjectKind::kFunction)
      comparator = arg;
    else if (arg.IsNumeric())
      flags = vm.ToUint32(arg);
  }
  std::function<int(const Value&, const Value&)> compare;
  if (comparator.IsObject()) {
    // The comparator is called with null as this, and only the sign of its result counts. NaN
    // counts as equal.
    compare = [&](const Value& a, const Value& b) {
      const Value call_args[] = {a, b};
      const double d = vm.ToNumber(vm.Call(comparator, Value::Null(), call_args));
      return d < 0 ? -1 : d > 0 ? 1 : 0;
    };
  } else {
    compare = [&](const Value& a, const Value& b) { return CompareDefault(vm, a, b, flags); };
  }
  return SortedResult(vm, self, array, flags, compare);
}

Value SortOn(VM& vm, Value self, Args args) {
  ArrayObject* array = This(vm, self);
  std::vector<std::u16string> names;
  std::vector<std::uint32_t> field_flags;
  const Value names_arg = Arg(args, 0);
  // Field names come from the dense part of an array argument; otherwise the single argument's
  // text is the one name.
  if (ArrayObject* list = AsArray(names_arg)) {
    for (const Value& v : list->values) names.push_back(vm.ToText(v));
  } else {
    names.push_back(vm.ToText(names_arg));
  }
  std::uint32_t flags = 0;
  const Value options = Arg(args, 1);
  // An options array gives flags per field. A single number applies to every field.
  if (ArrayObject* list = AsArray(options)) {
    for (const Value& v : list->values) field_flags.push_back(vm.ToUint32(v));
  } else if (!options.IsUndefined()) {
    flags = vm.ToUint32(options);
  }
  // If the counts differ, every field gets the single flags value. That value is 0 when the
  // options were an array.
  if (field_flags.size() != names.size()) field_flags.assign(names.size(), flags);
  // The first field's flags go to SortedResult, so its DESCENDING, UNIQUESORT and
  // RETURNINDEXEDARRAY apply to the whole sort.
  if (!field_flags.empty()) flags = field_flags[0];
  auto compare = [&](const Value& a, const Value& b) {
    for (std::size_t k = 0; k < names.size(); ++k) {
      // A non-object element compares as undefined for every field.
      const Value x = a.IsObject() ? vm.GetPublic(a, names[k]) : Value();
      const Value y = b.IsObject() ? vm.GetPublic(b, names[k]) : Value();
      int c = CompareDefault(vm, x, y, field_flags[k]);
      // Later fields apply DESCENDING themselves. With sortOn(["a","b"], [0, DESCENDING]), ties on
      // a are ordered by b, descending.
      if (k > 0 && (field_flags[k] & kDescending)) c = -c;
      if (c != 0) return c;
    }
    return 0;
  };
  return SortedResult(vm, self, array, flags, compare);
}

}  // namespace

void InstallArrayClass(VM& vm) {
  ClassObject* array = vm.array_class = vm.DefineClass(u"", u"Array", vm.object_class, AllocArray);
  array->is_sealed = false;
  array->native_ctor = ArrayCtor;
  array->native_call = ArrayCall;
  vm.DefineAccessor(array, u"length", Length, SetLength);
  const std::pair<const char16_t*, NativeFn> methods[] = {
      {u"push", Push},
      {u"pop", Pop},
      {u"shift", Shift},
      {u"unshift", Unshift},
      {u"join", Join},
      {u"toString", ToStringNative},
      {u"toLocaleString", ToLocaleStringNative},
      {u"insertAt", InsertAt},
      {u"removeAt", RemoveAt},
      {u"reverse", Reverse},
      {u"concat", Concat},
      {u"slice", Slice},
      {u"splice", Splice},
      {u"indexOf", IndexOf},
      {u"lastIndexOf", LastIndexOf},
      {u"every", Every},
      {u"some", Some},
      {u"forEach", ForEach},
      {u"map", Map},
      {u"filter", Filter},
      {u"sort", Sort},
      {u"sortOn", SortOn},
  };
  // Every prototype method is defined with arity 1.
  for (const auto& [name, fn] : methods) vm.DefineProtoMethod(array, name, fn, 1);
  const std::pair<const char16_t*, int> constants[] = {
      {u"CASEINSENSITIVE", 1},    {u"DESCENDING", 2}, {u"UNIQUESORT", 4},
      {u"RETURNINDEXEDARRAY", 8}, {u"NUMERIC", 16},
  };
  // These constants match the SortFlags bits that Sort and SortOn test.
  for (const auto& [name, value] : constants) vm.DefineConstant(array, name, Value::Int(value));
  // The class object itself has a length constant of 1.
  vm.DefineConstant(array, u"length", Value::Int(1));
}

}  // namespace gleam::avm2

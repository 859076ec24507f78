// Array: the constructor, its methods and the sort options.
#include <algorithm>
#include <cmath>

#include "player/avm1/array_object.h"
#include "player/avm1/array_sort.h"
#include "player/avm1/conversions.h"
#include "player/avm1/core_library.h"
#include "player/avm1/native_class.h"
#include "player/avm1/native_construct.h"

namespace gleam::avm1 {
namespace {

// A single numeric argument gives the length, so Array(3) has length 3 and no elements; any other
// arguments become elements, so Array("3") is ["3"].
ArrayObject* MakeArray(Engine& engine, const Args& args) {
  if (args.size() == 1 && args[0].IsNumber()) {
    ArrayObject* array = NewArrayObject(engine);
    array->SetLength(engine, DoubleToInt32(args[0].number()));
    return array;
  }
  return NewArrayObject(engine, std::vector<Value>(args.begin(), args.end()));
}

// Calling Array without new does the same as constructing it.
Value ArrayCall(Engine& engine, Object*, const Args& args) {
  return Value(MakeArray(engine, args));
}

// A relative position as slice and splice read it: negative counts from the end; the
// result lies in [0, length].
std::int64_t RelativeIndex(Engine& engine, const Value& v, std::int64_t length) {
  // Examples with a length of 5: -2 gives 3, -9 gives 0, and 7 gives 5.
  const std::int64_t i = engine.ToInt32(v);
  if (i < 0) return std::max<std::int64_t>(0, length + i);
  return std::min(i, length);
}

Value Push(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  // Writes from the current length upwards, then stores the new length; pushing two values onto a
  // length of 2 writes indices 2 and 3 and returns 4.
  std::int64_t length = LengthOf(engine, self);
  for (const Value& v : args) SetIndex(engine, self, length++, v);
  SetLengthOf(engine, self, length);
  return Value(static_cast<double>(length));
}

Value Pop(Engine& engine, Object* self, const Args&) {
  if (self == nullptr) return Value();
  const std::int64_t length = LengthOf(engine, self);
  // An empty array returns undefined and keeps its length.
  if (length <= 0) return Value();
  const Value last = GetIndex(engine, self, length - 1);
  // The last element is deleted, so it is no longer a member, before the length shrinks.
  engine.DeleteMember(self, IndexName(engine, length - 1));
  SetLengthOf(engine, self, length - 1);
  return last;
}

Value Shift(Engine& engine, Object* self, const Args&) {
  if (self == nullptr) return Value();
  // Works from a snapshot of the elements, so the writes below never read values they have already
  // moved.
  std::vector<Value> items = ElementsOf(engine, self);
  if (items.empty()) return Value();
  const Value first = items.front();
  for (std::size_t i = 1; i < items.size(); ++i)
    ReplaceIndex(engine, self, static_cast<std::int64_t>(i) - 1, items[i]);
  // After the moves, the last index holds a duplicate of the one before it, so it is deleted.
  engine.DeleteMember(self, IndexName(engine, static_cast<std::int64_t>(items.size()) - 1));
  SetLengthOf(engine, self, static_cast<std::int64_t>(items.size()) - 1);
  return first;
}

// Moves the elements up from the last one down, then writes the new ones at the front.
Value Unshift(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  const std::vector<Value> old = ElementsOf(engine, self);
  const auto shift = static_cast<std::int64_t>(args.size());
  for (auto i = static_cast<std::int64_t>(old.size()) - 1; i >= 0; --i)
    ReplaceIndex(engine, self, i + shift, old[static_cast<std::size_t>(i)]);
  for (std::int64_t i = 0; i < shift; ++i) ReplaceIndex(engine, self, i, args[static_cast<std::size_t>(i)]);
  const auto length = static_cast<std::int64_t>(old.size()) + shift;
  SetLengthOf(engine, self, length);
  return Value(static_cast<double>(length));
}

Value Splice(Engine& engine, Object* self, const Args& args) {
  // Returns undefined when the start is missing or undefined, or when the count is undefined or
  // negative.
  if (self == nullptr || args.empty() || args[0].IsUndefined()) return Value();
  if (args.size() >= 2 && (args[1].IsUndefined() || engine.ToInt32(args[1]) < 0)) return Value();
  std::vector<Value> items = ElementsOf(engine, self);
  const auto length = static_cast<std::int64_t>(items.size());
  const std::int64_t start = RelativeIndex(engine, args[0], length);
  std::int64_t count = length - start;
  // Example: length 5 with splice(1, 2, x) gives start 1 and count 2. Elements 1 and 2 are
  // removed, the items become [0, x, 3, 4], indices 0 to 3 are rewritten, index 4 is deleted
  // below, and the length becomes 4.
  if (args.size() >= 2) count = std::min<std::int64_t>(engine.ToInt32(args[1]), length - start);
  const auto first = items.begin() + start;
  std::vector<Value> removed(first, first + count);
  items.erase(first, first + count);
  items.insert(items.begin() + start, args.begin() + std::min<std::size_t>(2, args.size()), args.end());
  for (std::size_t i = 0; i < items.size(); ++i)
    ReplaceIndex(engine, self, static_cast<std::int64_t>(i), items[i]);
  for (auto i = static_cast<std::int64_t>(items.size()); i < length; ++i)
    engine.DeleteMember(self, IndexName(engine, i));
  SetLengthOf(engine, self, static_cast<std::int64_t>(items.size()));
  return Value(NewArrayObject(engine, removed));
}

Value Slice(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  const std::vector<Value> items = ElementsOf(engine, self);
  const auto length = static_cast<std::int64_t>(items.size());
  // An undefined start means 0 and an undefined end means the length; on length 5, slice(-2)
  // copies indices 3 and 4. When end is not after start, the result is empty.
  const std::int64_t start = args[0].IsUndefined() ? 0 : RelativeIndex(engine, args[0], length);
  const std::int64_t end = args[1].IsUndefined() ? length : RelativeIndex(engine, args[1], length);
  std::vector<Value> part;
  if (end > start) part.assign(items.begin() + start, items.begin() + end);
  return Value(NewArrayObject(engine, part));
}

Value Concat(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  std::vector<Value> items = ElementsOf(engine, self);
  for (const Value& v : args) {
    // Array arguments are flattened one level; any other value, including a non-array object, is
    // appended as a single element.
    if (auto* array = dynamic_cast<ArrayObject*>(v.AsObjectOrNull())) {
      const std::vector<Value> more = ElementsOf(engine, array);
      items.insert(items.end(), more.begin(), more.end());
    } else {
      items.push_back(v);
    }
  }
  return Value(NewArrayObject(engine, items));
}

std::u16string JoinText(Engine& engine, Object* self, const std::u16string& separator) {
  std::u16string out;
  const std::vector<Value> items = ElementsOf(engine, self);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += engine.ToText(items[i]);
    // The text is cut to kMaxStringLength, and no further elements are joined.
    if (out.size() > kMaxStringLength) {
      out.resize(kMaxStringLength);
      break;
    }
  }
  return out;
}

Value Join(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  // The separator defaults to a comma when it is missing or undefined; any other value is
  // converted with ToText.
  const std::u16string separator = args.empty() || args[0].IsUndefined() ? u"," : engine.ToText(args[0]);
  return Value(engine.NewString(JoinText(engine, self, separator)));
}

Value ToString(Engine& engine, Object* self, const Args&) {
  if (self == nullptr) return Value();
  return Value(engine.NewString(JoinText(engine, self, u",")));
}

// Swaps pairs from the ends inwards; the middle of an odd length is left alone.
Value Reverse(Engine& engine, Object* self, const Args&) {
  if (self == nullptr) return Value();
  const std::vector<Value> items = ElementsOf(engine, self);
  const auto n = static_cast<std::int64_t>(items.size());
  // Example with n = 5: positions 0 and 4 swap, then 1 and 3, and 2 stays where it is.
  for (std::int64_t i = 0, j = n - 1; i < j; ++i, --j) {
    ReplaceIndex(engine, self, i, items[static_cast<std::size_t>(j)]);
    ReplaceIndex(engine, self, j, items[static_cast<std::size_t>(i)]);
  }
  return Value(self);
}

// Applies a sorted order: a new array of indices, or the items rearranged in place.
Value FinishSort(Engine& engine, Object* self, const std::vector<Value>& items,
                 std::vector<std::size_t> order, bool ok, std::uint32_t options) {
  // When SortOrder reports failure, the result is 0 and the array is left unchanged.
  if (!ok) return Value(0);
  // Descending order comes from reversing the ascending order, so equal items also come out in
  // reverse.
  if (options & kSortDescending) std::reverse(order.begin(), order.end());
  // An indexed result lists the original positions and leaves the array itself untouched.
  if (options & kSortReturnIndexedArray) {
    std::vector<Value> indices;
    for (std::size_t i : order) indices.emplace_back(static_cast<double>(i));
    return Value(NewArrayObject(engine, indices));
  }
  // Only indices 0 to n-1 are written, using the snapshot's values in sorted order.
  for (std::size_t i = 0; i < order.size(); ++i)
    SetIndex(engine, self, static_cast<std::int64_t>(i), items[order[i]]);
  return Value(self);
}

std::vector<std::size_t> Identity(std::size_t n) {
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  return order;
}

Value Sort(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  Object* compare_function = nullptr;
  std::uint32_t options = 0;
  if (!args.empty()) {
    // An object argument is used as a compare function; an object that is not a function gives
    // null, which falls back to the default comparison. Any argument that is neither an object nor
    // a number returns undefined without sorting.
    if (args[0].IsObject()) {
      compare_function = args[0].object()->AsFunction();
    } else if (args[0].IsNumber()) {
      options = static_cast<std::uint32_t>(engine.ToInt32(args[0]));
    } else {
      return Value();
    }
    // A numeric second argument replaces any options taken from the first argument.
    if (args.size() >= 2 && args[1].IsNumber()) options = static_cast<std::uint32_t>(engine.ToInt32(args[1]));
  }
  const std::vector<Value> items = ElementsOf(engine, self);
  std::vector<std::size_t> order = Identity(items.size());
  SortCompare compare;
  if (compare_function != nullptr) {
    compare = [&](const Value& a, const Value& b) {
      const Value pair[2] = {a, b};
      const double r = engine.ToNumber(engine.Call(Value(compare_function), Value(), Args(pair, 2)));
      // Only the sign of the result counts; NaN fails both tests and gives 0, so the two items
      // count as equal.
      return r > 0 ? 1 : (r < 0 ? -1 : 0);
    };
  } else {
    compare = [&](const Value& a, const Value& b) { return CompareItems(engine, a, b, options); };
  }
  const bool ok = SortOrder(order, items, compare, options & kSortUniqueSort);
  return FinishSort(engine, self, items, std::move(order), ok, options);
}

Value SortOn(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr || args.empty()) return Value();
  std::vector<String*> fields;
  // Fields come from an array of names or from a single value; an undefined first argument gives
  // no fields, so every pair compares equal.
  if (auto* names = dynamic_cast<ArrayObject*>(args[0].AsObjectOrNull())) {
    for (const Value& v : ElementsOf(engine, names)) fields.push_back(engine.ToString(v));
  } else if (!args[0].IsUndefined()) {
    fields.push_back(engine.ToString(args[0]));
  }
  std::vector<std::uint32_t> field_options(fields.size(), 0);
  std::uint32_t options = 0;
  if (auto* list = dynamic_cast<ArrayObject*>(args[1].AsObjectOrNull())) {
    const std::vector<Value> given = ElementsOf(engine, list);
    // A list of per-field options counts only when its length matches the field count; its first
    // entry then also acts as the options for the whole sort (descending, unique, indexed).
    if (given.size() == fields.size()) {
      for (std::size_t i = 0; i < given.size(); ++i)
        field_options[i] = static_cast<std::uint32_t>(engine.ToInt32(given[i]));
      if (!field_options.empty()) options = field_options[0];
    }
  } else if (args[1].IsNumber()) {
    options = static_cast<std::uint32_t>(engine.ToInt32(args[1]));
    std::fill(field_options.begin(), field_options.end(), options);
  }
  const std::vector<Value> items = ElementsOf(engine, self);
  std::vector<std::size_t> order = Identity(items.size());
  // Example: fields a and b with options [DESCENDING, 0] make whole_descending true. Field a keeps
  // its sign, field b's sign is flipped, and after the final reverse in FinishSort, a is
  // descending and b ascending.
  const bool whole_descending = options & kSortDescending;
  SortCompare compare = [&](const Value& a, const Value& b) {
    // A primitive item stands for itself in every field.
    Object* x = a.AsObjectOrNull();
    Object* y = b.AsObjectOrNull();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const Value fa = x ? engine.GetMember(x, fields[i]) : a;
      const Value fb = y ? engine.GetMember(y, fields[i]) : b;
      int c = CompareItems(engine, fa, fb, field_options[i]);
      // Each field's own direction, relative to the direction applied to the whole order.
      if (((field_options[i] & kSortDescending) != 0) != whole_descending) c = -c;
      if (c != 0) return c;
    }
    return 0;
  };
  const bool ok = SortOrder(order, items, compare, options & kSortUniqueSort);
  return FinishSort(engine, self, items, std::move(order), ok, options);
}

// Registered below through set_array_factory, so that arrays the engine makes come from this
// class.
Object* ArrayFactory(Engine& engine, const std::vector<Value>& values) {
  return NewArrayObject(engine, values);
}

Value ArrayConstruct(Engine& engine, Object*, const Args& args) {
  return Value(MakeArray(engine, args));
}

}  // namespace

void InstallArrayClass(Engine& engine) {
  Object* proto = engine.NewObject();
  DefineMethods(engine, proto,
                {{"push", Push, 252, 1},
                 {"pop", Pop, 252, 2},
                 {"concat", Concat, 252, 3},
                 {"shift", Shift, 252, 4},
                 {"unshift", Unshift, 252, 5},
                 {"slice", Slice, 252, 6},
                 {"join", Join, 252, 7},
                 {"splice", Splice, 252, 8},
                 {"toString", ToString, 252, 9},
                 {"sort", Sort, 252, 10},
                 {"reverse", Reverse, 252, 11},
                 {"sortOn", SortOn, 252, 12}});
  Function* ctor = DefineClass(engine, engine.global(), "Array", ArrayCall, ArrayConstruct, proto);
  engine.RegisterNative(252, 0, ctor);
  // The sort constants can be neither enumerated, deleted nor overwritten.
  const std::uint16_t constant = kDontEnum | kDontDelete | kReadOnly;
  engine.Define(ctor, "CASEINSENSITIVE", Value(static_cast<double>(kSortCaseInsensitive)), constant);
  engine.Define(ctor, "DESCENDING", Value(static_cast<double>(kSortDescending)), constant);
  engine.Define(ctor, "UNIQUESORT", Value(static_cast<double>(kSortUniqueSort)), constant);
  engine.Define(ctor, "RETURNINDEXEDARRAY", Value(static_cast<double>(kSortReturnIndexedArray)), constant);
  engine.Define(ctor, "NUMERIC", Value(static_cast<double>(kSortNumeric)), constant);
  engine.set_array_factory(ArrayFactory);
}

}  // namespace gleam::avm1

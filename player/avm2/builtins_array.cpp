// Array.
#include <algorithm>
#include <cmath>
#include <functional>

#include "player/avm2/builtins.h"

namespace gleam::avm2 {
namespace {

constexpr std::uint32_t kMaxDense = 1u << 24;

enum SortFlags : std::uint32_t {
  kCaseInsensitive = 1,
  kDescending = 2,
  kUniqueSort = 4,
  kReturnIndexedArray = 8,
  kNumeric = 16,
};

Object* AllocArray(VM& vm, ClassObject*) {
  (void)vm;
  return vm.heap().Make<ArrayObject>();
}

ArrayObject* This(VM& vm, const Value& self) {
  ArrayObject* array = AsArray(self);
  if (!array) vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(self), u"Array"});
  return array;
}

void ArrayCtor(VM& vm, Object* instance, Args args) {
  auto* array = static_cast<ArrayObject*>(instance);
  if (args.size() == 1 && args[0].IsNumeric()) {
    const double d = args[0].AsDouble();
    if (d < 0 || d != std::floor(d) || d > 4294967295.0)
      vm.ThrowError(ErrorType::kRangeError, 1005, {NumberToString(d)});
    if (d > kMaxDense) vm.ThrowError(ErrorType::kError, 1000);
    array->values.assign(static_cast<std::size_t>(d), Value());
    return;
  }
  array->values.assign(args.begin(), args.end());
}

Value ArrayCall(VM& vm, ClassObject* klass, Args args) {
  return Value::Obj(vm.ConstructClass(klass, args));
}

Value Length(VM& vm, Value self, Args) {
  return Value::Uint(static_cast<std::uint32_t>(This(vm, self)->values.size()));
}

Value SetLength(VM& vm, Value self, Args args) {
  ArrayObject* array = This(vm, self);
  const double d = vm.ToNumber(Arg(args, 0));
  if (d < 0 || d != std::floor(d) || d > 4294967295.0)
    vm.ThrowError(ErrorType::kRangeError, 1005, {NumberToString(d)});
  array->values.resize(static_cast<std::size_t>(std::min<double>(d, kMaxDense)));
  return Value();
}

Value Push(VM& vm, Value self, Args args) {
  ArrayObject* array = This(vm, self);
  if (array->values.size() + args.size() > kMaxDense) vm.ThrowError(ErrorType::kError, 1000);
  array->values.insert(array->values.end(), args.begin(), args.end());
  return Value::Uint(static_cast<std::uint32_t>(array->values.size()));
}

Value Pop(VM& vm, Value self, Args) {
  ArrayObject* array = This(vm, self);
  if (array->values.empty()) return Value();
  const Value v = array->values.back();
  array->values.pop_back();
  return v;
}

Value Shift(VM& vm, Value self, Args) {
  ArrayObject* array = This(vm, self);
  if (array->values.empty()) return Value();
  const Value v = array->values.front();
  array->values.erase(array->values.begin());
  return v;
}

Value Unshift(VM& vm, Value self, Args args) {
  ArrayObject* array = This(vm, self);
  array->values.insert(array->values.begin(), args.begin(), args.end());
  return Value::Uint(static_cast<std::uint32_t>(array->values.size()));
}

Value Join(VM& vm, Value self, Args args) {
  ArrayObject* array = This(vm, self);
  const std::u16string separator = args.empty() || args[0].IsUndefined() ? u"," : vm.ToText(args[0]);
  return vm.Str(JoinArray(vm, array->values, separator));
}

Value ToStringNative(VM& vm, Value self, Args) {
  if (self.IsObject() && self.object == vm.array_class->prototype) return vm.Str(u"");
  return vm.Str(JoinArray(vm, This(vm, self)->values, u","));
}

Value Reverse(VM& vm, Value self, Args) {
  ArrayObject* array = This(vm, self);
  std::reverse(array->values.begin(), array->values.end());
  return self;
}

Value Concat(VM& vm, Value self, Args args) {
  std::vector<Value> values = This(vm, self)->values;
  for (const Value& v : args) {
    if (ArrayObject* other = AsArray(v))
      values.insert(values.end(), other->values.begin(), other->values.end());
    else
      values.push_back(v);
  }
  return Value::Obj(vm.NewArray(std::move(values)));
}

std::size_t RelativeIndex(VM& vm, const Value& v, std::size_t size, double fallback) {
  double d = v.IsUndefined() ? fallback : vm.ToNumber(v);
  if (std::isnan(d)) d = 0;
  d = std::trunc(d);
  if (d < 0) d = std::max(0.0, static_cast<double>(size) + d);
  return static_cast<std::size_t>(std::min(d, static_cast<double>(size)));
}

Value Slice(VM& vm, Value self, Args args) {
  const std::vector<Value>& values = This(vm, self)->values;
  const std::size_t start = RelativeIndex(vm, Arg(args, 0), values.size(), 0);
  const std::size_t end = RelativeIndex(vm, Arg(args, 1), values.size(), 16777215.0 * 256);
  if (start >= end) return Value::Obj(vm.NewArray());
  return Value::Obj(vm.NewArray(std::vector<Value>(values.begin() + start, values.begin() + end)));
}

Value Splice(VM& vm, Value self, Args args) {
  ArrayObject* array = This(vm, self);
  auto& values = array->values;
  if (args.empty()) return Value::Obj(vm.NewArray());
  const std::size_t start = RelativeIndex(vm, args[0], values.size(), 0);
  std::size_t count = values.size() - start;
  if (args.size() > 1) {
    const double d = vm.ToNumber(args[1]);
    count = std::isnan(d) || d < 0 ? 0 : static_cast<std::size_t>(std::min(d, static_cast<double>(count)));
  }
  std::vector<Value> removed(values.begin() + start, values.begin() + start + count);
  values.erase(values.begin() + start, values.begin() + start + count);
  if (args.size() > 2) values.insert(values.begin() + start, args.begin() + 2, args.end());
  return Value::Obj(vm.NewArray(std::move(removed)));
}

Value IndexOf(VM& vm, Value self, Args args) {
  const std::vector<Value>& values = This(vm, self)->values;
  const Value needle = Arg(args, 0);
  const std::size_t start = RelativeIndex(vm, Arg(args, 1), values.size(), 0);
  for (std::size_t i = start; i < values.size(); ++i)
    if (vm.StrictEquals(values[i], needle)) return Value::Int(static_cast<std::int32_t>(i));
  return Value::Int(-1);
}

Value LastIndexOf(VM& vm, Value self, Args args) {
  const std::vector<Value>& values = This(vm, self)->values;
  const Value needle = Arg(args, 0);
  double from = args.size() > 1 ? vm.ToNumber(args[1]) : 2147483647.0;
  if (from < 0) from += static_cast<double>(values.size());
  if (values.empty() || from < 0) return Value::Int(-1);
  std::size_t i = static_cast<std::size_t>(std::min(from, static_cast<double>(values.size() - 1)));
  for (;; --i) {
    if (vm.StrictEquals(values[i], needle)) return Value::Int(static_cast<std::int32_t>(i));
    if (i == 0) break;
  }
  return Value::Int(-1);
}

// every, some, forEach, map, filter: a callback over (element, index, array).
enum class Iteration { kEvery, kSome, kForEach, kMap, kFilter };

Value Iterate(VM& vm, Value self, Args args, Iteration kind) {
  ArrayObject* array = This(vm, self);
  const Value callback = Arg(args, 0);
  const Value receiver = Arg(args, 1);
  std::vector<Value> out;
  if (callback.IsNullish())
    return kind == Iteration::kEvery     ? Value::Bool(true)
           : kind == Iteration::kSome    ? Value::Bool(false)
           : kind == Iteration::kForEach ? Value()
                                         : Value::Obj(vm.NewArray());
  if (callback.IsObject() && callback.object->kind() == ObjectKind::kFunction) {
    if (auto* closure = dynamic_cast<MethodClosure*>(callback.object);
        closure && closure->bound && !receiver.IsNullish())
      vm.ThrowError(ErrorType::kTypeError, 1510);
  }
  for (std::size_t i = 0; i < array->values.size(); ++i) {
    const Value element = array->values[i];
    const Value call_args[] = {element, Value::Int(static_cast<std::int32_t>(i)), self};
    const Value result = vm.Call(callback, receiver.IsNullish() ? Value::Null() : receiver, call_args);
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
  if (flags & kNumeric) {
    const double x = vm.ToNumber(a), y = vm.ToNumber(b);
    if (std::isnan(x) && std::isnan(y)) return 0;
    if (std::isnan(x)) return 1;
    if (std::isnan(y)) return -1;
    return x < y ? -1 : x > y ? 1 : 0;
  }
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
  for (std::size_t i = 0; i < values.size(); ++i) (values[i].IsUndefined() ? undefined : order).push_back(i);
  bool duplicate = false;
  MergeSort(order, [&](std::size_t x, std::size_t y) {
    int c = compare(values[x], values[y]);
    if (c == 0) duplicate = true;
    if (flags & kDescending) c = -c;
    return c;
  });
  order.insert(order.end(), undefined.begin(), undefined.end());
  (void)vm;
  return !((flags & kUniqueSort) && duplicate);
}

Value Sort(VM& vm, Value self, Args args) {
  ArrayObject* array = This(vm, self);
  Value comparator;
  std::uint32_t flags = 0;
  for (const Value& arg : args) {
    if (arg.IsObject() && arg.object->kind() == ObjectKind::kFunction)
      comparator = arg;
    else if (arg.IsNumeric())
      flags = vm.ToUint32(arg);
  }
  std::function<int(const Value&, const Value&)> compare;
  if (comparator.IsObject()) {
    compare = [&](const Value& a, const Value& b) {
      const Value call_args[] = {a, b};
      const double d = vm.ToNumber(vm.Call(comparator, Value::Null(), call_args));
      return d < 0 ? -1 : d > 0 ? 1 : 0;
    };
  } else {
    compare = [&](const Value& a, const Value& b) { return CompareDefault(vm, a, b, flags); };
  }
  std::vector<std::size_t> order;
  if (!SortIndices(vm, array->values, flags, compare, order)) return Value::Int(0);
  if (flags & kReturnIndexedArray) {
    std::vector<Value> indices;
    for (std::size_t i : order) indices.push_back(Value::Int(static_cast<std::int32_t>(i)));
    return Value::Obj(vm.NewArray(std::move(indices)));
  }
  std::vector<Value> sorted;
  for (std::size_t i : order) sorted.push_back(array->values[i]);
  array->values = std::move(sorted);
  return self;
}

Value SortOn(VM& vm, Value self, Args args) {
  ArrayObject* array = This(vm, self);
  std::vector<std::u16string> names;
  std::vector<std::uint32_t> field_flags;
  const Value names_arg = Arg(args, 0);
  if (ArrayObject* list = AsArray(names_arg)) {
    for (const Value& v : list->values) names.push_back(vm.ToText(v));
  } else {
    names.push_back(vm.ToText(names_arg));
  }
  std::uint32_t flags = 0;
  const Value options = Arg(args, 1);
  if (ArrayObject* list = AsArray(options)) {
    for (const Value& v : list->values) field_flags.push_back(vm.ToUint32(v));
  } else if (!options.IsUndefined()) {
    flags = vm.ToUint32(options);
  }
  if (field_flags.size() != names.size()) field_flags.assign(names.size(), flags);
  if (!field_flags.empty()) flags = field_flags[0];
  auto compare = [&](const Value& a, const Value& b) {
    for (std::size_t k = 0; k < names.size(); ++k) {
      const Value x = a.IsObject() ? vm.GetPublic(a, names[k]) : Value();
      const Value y = b.IsObject() ? vm.GetPublic(b, names[k]) : Value();
      int c = CompareDefault(vm, x, y, field_flags[k]);
      if (k > 0 && (field_flags[k] & kDescending)) c = -c;
      if (c != 0) return c;
    }
    return 0;
  };
  std::vector<std::size_t> order;
  if (!SortIndices(vm, array->values, flags, compare, order)) return Value::Int(0);
  if (flags & kReturnIndexedArray) {
    std::vector<Value> indices;
    for (std::size_t i : order) indices.push_back(Value::Int(static_cast<std::int32_t>(i)));
    return Value::Obj(vm.NewArray(std::move(indices)));
  }
  std::vector<Value> sorted;
  for (std::size_t i : order) sorted.push_back(array->values[i]);
  array->values = std::move(sorted);
  return self;
}

}  // namespace

ArrayObject* AsArray(const Value& v) {
  if (v.IsObject() && v.object->kind() == ObjectKind::kArray) return static_cast<ArrayObject*>(v.object);
  return nullptr;
}

bool ArrayIndex(VM& vm, const Value& key, std::uint32_t* index) {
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
  (void)vm;
  return false;
}

std::u16string JoinArray(VM& vm, const std::vector<Value>& values, const std::u16string& separator) {
  std::u16string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += separator;
    if (!values[i].IsNullish()) out += vm.ToText(values[i]);
  }
  return out;
}

bool ArrayObject::GetKey(VM& vm, const Value& key, Value* out) {
  std::uint32_t index;
  if (!ArrayIndex(vm, key, &index)) return false;
  if (index < values.size()) {
    *out = values[index];
    return true;
  }
  if (DynamicProperties* dyn = dynamic_if_any())
    if (dyn->Find(vm.Intern(vm.ToString(key)))) return false;
  *out = Value();
  return true;
}

bool ArrayObject::SetKey(VM& vm, const Value& key, const Value& value) {
  std::uint32_t index;
  if (!ArrayIndex(vm, key, &index)) return false;
  if (index >= kMaxDense) return false;  // far beyond the dense part: an ordinary property
  if (index >= values.size()) values.resize(index + 1);
  values[index] = value;
  return true;
}

bool ArrayObject::HasKey(VM& vm, const Value& key, bool* has) {
  std::uint32_t index;
  if (!ArrayIndex(vm, key, &index) || index >= values.size()) return false;
  *has = !values[index].IsUndefined();
  return true;
}

bool ArrayObject::DeleteKey(VM& vm, const Value& key, bool* deleted) {
  std::uint32_t index;
  if (!ArrayIndex(vm, key, &index) || index >= values.size()) return false;
  values[index] = Value();
  *deleted = true;
  return true;
}

std::uint32_t ArrayObject::EnumCount() const {
  return static_cast<std::uint32_t>(values.size()) + Object::EnumCount();
}

Value ArrayObject::EnumName(VM& vm, std::uint32_t index) {
  if (index >= 1 && index <= values.size()) {
    return values[index - 1].IsUndefined() ? Value() : vm.Str(NumberToString(index - 1));
  }
  return Object::EnumName(vm, index - static_cast<std::uint32_t>(values.size()));
}

Value ArrayObject::EnumValue(VM& vm, std::uint32_t index) {
  if (index >= 1 && index <= values.size()) return values[index - 1];
  return Object::EnumValue(vm, index - static_cast<std::uint32_t>(values.size()));
}

void ArrayObject::Trace(Tracer& tracer) const {
  Object::Trace(tracer);
  for (const Value& v : values) TraceValue(tracer, v);
}

Object* VM::NewArray(std::vector<Value> values) {
  ArrayObject* array = heap_.Make<ArrayObject>();
  array->Init(array_class, array_class->instance_traits, array_class->prototype);
  array->values = std::move(values);
  return array;
}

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
      {u"toLocaleString", ToStringNative},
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
  for (const auto& [name, fn] : methods) vm.DefineProtoMethod(array, name, fn, 1);
  const std::pair<const char16_t*, int> constants[] = {
      {u"CASEINSENSITIVE", 1},    {u"DESCENDING", 2}, {u"UNIQUESORT", 4},
      {u"RETURNINDEXEDARRAY", 8}, {u"NUMERIC", 16},
  };
  for (const auto& [name, value] : constants) vm.DefineConstant(array, name, Value::Int(value));
  vm.DefineConstant(array, u"length", Value::Int(1));
}

}  // namespace gleam::avm2

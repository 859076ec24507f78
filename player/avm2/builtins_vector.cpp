// Vector.<T> for int, uint, Number, Object and other element classes.
#include <algorithm>
#include <cmath>
#include <functional>

#include "player/avm2/builtins.h"

namespace gleam::avm2 {
namespace {

class VectorObject : public Object {
 public:
  VectorObject() : Object(ObjectKind::kVector) {}
  std::vector<Value> values;
  // A fixed vector rejects changes of length: push, pop, shift, unshift, insertAt, removeAt, the
  // length setter and appending through an index all throw, and splice does when its counts
  // differ.
  bool fixed = false;
  ClassObject* element = nullptr;  // null for *

  // Maps a key to an element index: a number must be a whole value from 0 below 2^32 - 1, else
  // RangeError 1125, so -1 and 1.5 both throw; an index string counts as a number; any other
  // non-empty string that reads as a number raises ReferenceError 1069; other names return false.
  bool Index(VM& vm, const Value& key, std::uint32_t* index, bool* numeric) {
    *numeric = false;
    if (key.IsNumeric()) {
      *numeric = true;
      const double d = key.AsDouble();
      if (d < 0 || d != std::floor(d) || d >= 4294967295.0) {
        vm.ThrowError(ErrorType::kRangeError, 1125,
                      {NumberToString(d), NumberToString(static_cast<double>(values.size()))});
      }
      *index = static_cast<std::uint32_t>(d);
      return true;
    }
    if (key.IsString()) {
      if (ArrayIndex(vm, key, index)) {
        *numeric = true;
        return true;
      }
      const double d = StringToNumber(key.string->text());
      if (!key.string->text().empty() && !std::isnan(d)) {
        vm.ThrowError(ErrorType::kReferenceError, 1069,
                      {key.string->text(), klass() ? klass()->full_name : u"Vector"});
      }
    }
    return false;
  }
  // A * vector stores values unconverted.
  Value CoerceElement(VM& vm, const Value& v) { return element ? vm.Coerce(v, element) : v; }
  // The constructor's filler: 0 for int, uint and Number, false for Boolean, null for other typed
  // vectors and undefined for *.
  Value DefaultElement(VM& vm) {
    if (element == vm.int_class || element == vm.uint_class) return Value::Int(0);
    if (element == vm.number_class) return Value::Number(0);
    if (element == vm.boolean_class) return Value::Bool(false);
    return element ? Value::Null() : Value();
  }
  bool GetKey(VM& vm, const Value& key, Value* out) override {
    std::uint32_t index;
    bool numeric;
    if (!Index(vm, key, &index, &numeric)) return false;
    // Reading at the length throws too: with 3 elements, v[3] raises RangeError 1125.
    if (index >= values.size())
      vm.ThrowError(ErrorType::kRangeError, 1125,
                    {NumberToString(index), NumberToString(static_cast<double>(values.size()))});
    *out = values[index];
    return true;
  }
  bool SetKey(VM& vm, const Value& key, const Value& value) override {
    std::uint32_t index;
    bool numeric;
    if (!Index(vm, key, &index, &numeric)) return false;
    // Writing at exactly the length appends one element unless fixed; further out throws: with 3
    // elements, v[3] = x grows it to 4 and v[5] = x throws.
    if (index > values.size() || (index == values.size() && fixed))
      vm.ThrowError(ErrorType::kRangeError, 1125,
                    {NumberToString(index), NumberToString(static_cast<double>(values.size()))});
    // Coercion happens after the range check, so a failing coercion leaves the vector as it was.
    const Value coerced = CoerceElement(vm, value);
    if (index == values.size())
      values.push_back(coerced);
    else
      values[index] = coerced;
    return true;
  }
  bool HasKey(VM& vm, const Value& key, bool* has) override {
    std::uint32_t index;
    // Only index keys are answered here; other names return false.
    if (!ArrayIndex(vm, key, &index)) return false;
    *has = index < values.size();
    return true;
  }
  bool DeleteKey(VM& vm, const Value& key, bool* deleted) override {
    std::uint32_t index;
    if (!ArrayIndex(vm, key, &index)) return false;
    *deleted = true;  // elements cannot be deleted, yet the operator reports success
    return true;
  }
  // Only elements are enumerated, not the base object's own properties, and their names are the
  // 0-based indices as ints.
  std::uint32_t EnumCount() const override { return static_cast<std::uint32_t>(values.size()); }
  Value EnumName(VM&, std::uint32_t index) override {
    return Value::Int(static_cast<std::int32_t>(index - 1));
  }
  Value EnumValue(VM&, std::uint32_t index) override {
    return index >= 1 && index <= values.size() ? values[index - 1] : Value();
  }
  void Trace(Tracer& tracer) const override {
    Object::Trace(tracer);
    tracer.Mark(element);
    for (const Value& v : values) TraceValue(tracer, v);
  }
};

VectorObject* AsVector(const Value& v) {
  if (v.IsObject() && v.object->kind() == ObjectKind::kVector) return static_cast<VectorObject*>(v.object);
  return nullptr;
}

VectorObject* This(VM& vm, const Value& self) {
  VectorObject* vector = AsVector(self);
  // Every method below reaches its vector through this, so a non-vector receiver raises TypeError
  // 1034 before any work.
  if (!vector) vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(self), u"__AS3__.vec.Vector"});
  return vector;
}

void CheckNotFixed(VM& vm, VectorObject* vector) {
  if (vector->fixed) vm.ThrowError(ErrorType::kRangeError, 1126);
}

Object* AllocVector(VM& vm, ClassObject* klass) {
  VectorObject* vector = vm.heap().Make<VectorObject>();
  // Each Vector.<T> class carries its element class, copied to each instance here.
  vector->element = klass->vector_element;
  return vector;
}

void VectorCtor(VM& vm, Object* instance, Args args) {
  auto* vector = static_cast<VectorObject*>(instance);
  const double length = args.empty() ? 0 : vm.ToNumber(args[0]);
  // The length must be a whole number from 0 to 2^24; NaN fails the floor test and throws
  // RangeError 1005. new Vector.<int>(3) holds [0, 0, 0], and new Vector.<Object>(2) holds [null,
  // null].
  if (length < 0 || length != std::floor(length) || length > (1u << 24))
    vm.ThrowError(ErrorType::kRangeError, 1005, {NumberToString(length)});
  vector->values.assign(static_cast<std::size_t>(length), vector->DefaultElement(vm));
  vector->fixed = args.size() > 1 && vm.ToBoolean(args[1]);
}

Value VectorCall(VM& vm, ClassObject* klass, Args args) {
  // Vector.<T>(x) as a cast needs exactly one argument, else ArgumentError 1112; a vector already
  // of this class comes back itself.
  if (args.size() != 1)
    vm.ThrowError(ErrorType::kArgumentError, 1112, {NumberToString(static_cast<double>(args.size()))});
  const Value source = args[0];
  if (VectorObject* v = AsVector(source); v && source.object->klass() == klass) return source;
  // Otherwise a new vector is built and filled with the Array's elements or the other vector's
  // values, each coerced to this element type; any other source raises TypeError 1034.
  Object* out = vm.ConstructClass(klass, {});
  auto* vector = static_cast<VectorObject*>(out);
  std::vector<Value> items;
  if (ArrayObject* array = AsArray(source)) {
    if (array->Length() > (1u << 24)) vm.ThrowError(ErrorType::kError, 1000);
    for (std::uint32_t i = 0; i < array->Length(); ++i) items.push_back(array->Element(vm, i));
  } else if (VectorObject* other = AsVector(source))
    items = other->values;
  else
    vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(source), klass->full_name});
  for (const Value& item : items) vector->values.push_back(vector->CoerceElement(vm, item));
  return Value::Obj(out);
}

Value Length(VM& vm, Value self, Args) {
  return Value::Uint(static_cast<std::uint32_t>(This(vm, self)->values.size()));
}
Value SetLength(VM& vm, Value self, Args args) {
  VectorObject* vector = This(vm, self);
  CheckNotFixed(vm, vector);
  const double d = vm.ToNumber(Arg(args, 0));
  // The new length must be 0 to 2^24; a fraction is dropped by the cast, 2.9 giving 2, and
  // shrinking discards the tail.
  if (d < 0 || d > (1u << 24)) vm.ThrowError(ErrorType::kRangeError, 1005, {NumberToString(d)});
  // Boolean vectors keep their elements as objects do: lengthening adds null.
  const Value filler = vector->element == vm.boolean_class ? Value::Null() : vector->DefaultElement(vm);
  vector->values.resize(static_cast<std::size_t>(d), filler);
  return Value();
}
Value Fixed(VM& vm, Value self, Args) {
  return Value::Bool(This(vm, self)->fixed);
}
Value SetFixed(VM& vm, Value self, Args args) {
  // Fixing or unfixing needs no check and can be done at any time.
  This(vm, self)->fixed = vm.ToBoolean(Arg(args, 0));
  return Value();
}

Value Push(VM& vm, Value self, Args args) {
  VectorObject* vector = This(vm, self);
  // A fixed vector throws even when no values are pushed.
  CheckNotFixed(vm, vector);
  for (const Value& v : args) vector->values.push_back(vector->CoerceElement(vm, v));
  return Value::Uint(static_cast<std::uint32_t>(vector->values.size()));
}
// What pop and shift give for an empty vector: the element type's zero for the numeric
// vectors, undefined for the others.
Value EmptyElement(VM& vm, const VectorObject* vector) {
  if (vector->element == vm.int_class || vector->element == vm.uint_class) return Value::Int(0);
  // Number vectors give NaN here, though DefaultElement fills them with 0.
  if (vector->element == vm.number_class) return Value::Number(std::nan(""));
  return Value();
}

Value Pop(VM& vm, Value self, Args) {
  VectorObject* vector = This(vm, self);
  // The fixed check comes first, so popping an empty fixed vector throws instead of giving the
  // empty value.
  CheckNotFixed(vm, vector);
  if (vector->values.empty()) return EmptyElement(vm, vector);
  const Value v = vector->values.back();
  vector->values.pop_back();
  return v;
}
Value Shift(VM& vm, Value self, Args) {
  VectorObject* vector = This(vm, self);
  CheckNotFixed(vm, vector);
  if (vector->values.empty()) return EmptyElement(vm, vector);
  const Value v = vector->values.front();
  vector->values.erase(vector->values.begin());
  return v;
}
Value Unshift(VM& vm, Value self, Args args) {
  VectorObject* vector = This(vm, self);
  CheckNotFixed(vm, vector);
  // Values are coerced into a separate list first, then inserted together in argument order:
  // unshift(a, b) on [c] gives [a, b, c].
  std::vector<Value> coerced;
  for (const Value& v : args) coerced.push_back(vector->CoerceElement(vm, v));
  vector->values.insert(vector->values.begin(), coerced.begin(), coerced.end());
  return Value::Uint(static_cast<std::uint32_t>(vector->values.size()));
}
Value InsertAt(VM& vm, Value self, Args args) {
  VectorObject* vector = This(vm, self);
  CheckNotFixed(vm, vector);
  double index = vm.ToNumber(Arg(args, 0));
  if (std::isnan(index)) index = 0;
  index = std::trunc(index);
  const double size = static_cast<double>(vector->values.size());
  // NaN reads as 0, negatives count from the end and stop at 0, and indices past the end append:
  // with 3 elements, -1 inserts at 2 and 10 inserts at 3.
  if (index < 0) index = std::max(0.0, size + index);
  index = std::min(index, size);
  vector->values.insert(vector->values.begin() + static_cast<std::size_t>(index),
                        vector->CoerceElement(vm, Arg(args, 1)));
  return Value();
}
Value RemoveAt(VM& vm, Value self, Args args) {
  VectorObject* vector = This(vm, self);
  CheckNotFixed(vm, vector);
  double index = vm.ToNumber(Arg(args, 0));
  if (std::isnan(index)) index = 0;
  index = std::trunc(index);
  const double size = static_cast<double>(vector->values.size());
  if (index < 0) index = std::max(0.0, index + size);  // far negative indices remove the first
  // Unlike insertAt, an index past the end throws RangeError 1125, so removeAt on an empty vector
  // always throws; with 3 elements, index 3 throws.
  if (index >= size)
    vm.ThrowError(ErrorType::kRangeError, 1125, {NumberToString(index), NumberToString(size)});
  const Value v = vector->values[static_cast<std::size_t>(index)];
  vector->values.erase(vector->values.begin() + static_cast<std::size_t>(index));
  return v;
}
Value Join(VM& vm, Value self, Args args) {
  // A missing or undefined separator is a comma.
  const std::u16string separator = args.empty() || args[0].IsUndefined() ? u"," : vm.ToText(args[0]);
  return vm.Str(JoinArray(vm, This(vm, self)->values, separator));
}
Value ToStringNative(VM& vm, Value self, Args) {
  // A non-vector receiver, such as the prototype, gives the empty string instead of the TypeError
  // This would raise.
  if (!AsVector(self)) return vm.Str(u"");
  return vm.Str(JoinArray(vm, This(vm, self)->values, u","));
}
Value ToLocaleStringNative(VM& vm, Value self, Args) {
  if (!AsVector(self)) return vm.Str(u"");
  std::u16string out;
  // The values are copied first, so toLocaleString calls that change the vector do not disturb the
  // loop; null and undefined elements give empty fields.
  const std::vector<Value> values = This(vm, self)->values;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += u",";
    if (!values[i].IsNullish()) out += vm.ToText(vm.CallPublic(values[i], u"toLocaleString", {}));
  }
  return vm.Str(std::move(out));
}
Value Reverse(VM& vm, Value self, Args) {
  VectorObject* vector = This(vm, self);
  // Reversal works in place, fixed or not, and returns the receiver.
  std::reverse(vector->values.begin(), vector->values.end());
  return self;
}
Value IndexOf(VM& vm, Value self, Args args) {
  VectorObject* vector = This(vm, self);
  const Value needle = Arg(args, 0);
  double from = args.size() > 1 ? vm.ToNumber(args[1]) : 0;
  // Matching is strict equality; a negative start counts from the end, so with 5 elements -2
  // starts at 3, and a start past the end finds nothing.
  if (from < 0) from = std::max(0.0, from + static_cast<double>(vector->values.size()));
  for (std::size_t i = static_cast<std::size_t>(from); i < vector->values.size(); ++i)
    if (vm.StrictEquals(vector->values[i], needle)) return Value::Int(static_cast<std::int32_t>(i));
  return Value::Int(-1);
}
Value LastIndexOf(VM& vm, Value self, Args args) {
  VectorObject* vector = This(vm, self);
  const Value needle = Arg(args, 0);
  double from = args.size() > 1 ? vm.ToNumber(args[1]) : 2147483647.0;
  if (from < 0) from += static_cast<double>(vector->values.size());
  // The default start is clamped to the last element; a start still negative after adding the
  // length, or an empty vector, finds nothing.
  if (vector->values.empty() || from < 0) return Value::Int(-1);
  for (std::size_t i =
           static_cast<std::size_t>(std::min(from, static_cast<double>(vector->values.size() - 1)));
       ; --i) {
    if (vm.StrictEquals(vector->values[i], needle)) return Value::Int(static_cast<std::int32_t>(i));
    // The explicit stop at 0 is needed because the unsigned index cannot go below it; with 5
    // elements and start -2, indices 3, 2, 1 and 0 are checked.
    if (i == 0) break;
  }
  return Value::Int(-1);
}

Object* NewLike(VM& vm, VectorObject* vector) {
  // An empty vector of the receiver's class, so results keep the element type.
  return vm.ConstructClass(vector->klass(), {});
}

Value Concat(VM& vm, Value self, Args args) {
  VectorObject* vector = This(vm, self);
  auto* out = static_cast<VectorObject*>(NewLike(vm, vector));
  out->values = vector->values;
  for (const Value& arg : args) {
    VectorObject* other = AsVector(arg);
    if (!other) vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(arg), vector->klass()->full_name});
    // Each argument must be a vector, else TypeError 1034; its values are coerced to the
    // receiver's element type, while the receiver's own values are copied as they are.
    for (const Value& v : other->values) out->values.push_back(out->CoerceElement(vm, v));
  }
  return Value::Obj(out);
}

// Turns a start or end argument into an index in 0..size: undefined takes the fallback, NaN
// becomes 0, negatives count from the end; with 5 elements, -2 gives 3 and 10 gives 5.
std::size_t Relative(VM& vm, const Value& v, std::size_t size, double fallback) {
  double d = v.IsUndefined() ? fallback : vm.ToNumber(v);
  if (std::isnan(d)) d = 0;
  d = std::trunc(d);
  if (d < 0) d = std::max(0.0, static_cast<double>(size) + d);
  return static_cast<std::size_t>(std::min(d, static_cast<double>(size)));
}

Value Slice(VM& vm, Value self, Args args) {
  VectorObject* vector = This(vm, self);
  const std::size_t start = Relative(vm, Arg(args, 0), vector->values.size(), 0);
  // The end's fallback is past any length, so a missing or undefined end reaches the last element.
  const std::size_t end = Relative(vm, Arg(args, 1), vector->values.size(), 4294967295.0);
  auto* out = static_cast<VectorObject*>(NewLike(vm, vector));
  if (start < end) out->values.assign(vector->values.begin() + start, vector->values.begin() + end);
  return Value::Obj(out);
}

Value Splice(VM& vm, Value self, Args args) {
  VectorObject* vector = This(vm, self);
  auto& values = vector->values;
  const std::size_t start = Relative(vm, Arg(args, 0), values.size(), 0);
  std::size_t count = values.size() - start;
  if (args.size() > 1) {
    const double d = vm.ToNumber(args[1]);
    // A negative count counts back from the elements after the start.
    const double rest = static_cast<double>(count);
    // NaN counts as 0; a negative count is added to the elements after the start and stops at 0;
    // the result is capped at those elements: with 5 elements and start 1, count -1 removes 3.
    const double wanted = std::isnan(d) ? 0 : d < 0 ? std::max(0.0, std::trunc(d) + rest) : d;
    count = static_cast<std::size_t>(std::min(wanted, rest));
  }
  // A fixed vector may only splice when the number removed equals the number inserted, or when it
  // does neither: on 5 fixed elements, splice(1, 2, a, b) is allowed but splice(1, 1) throws
  // RangeError 1126.
  if (vector->fixed && (count > 0 || args.size() > 2) && count != (args.size() > 2 ? args.size() - 2 : 0))
    vm.ThrowError(ErrorType::kRangeError, 1126);
  auto* removed = static_cast<VectorObject*>(NewLike(vm, vector));
  // The removed elements are copied into the returned vector before they are erased, and the
  // inserted ones are coerced and put at the start position.
  removed->values.assign(values.begin() + start, values.begin() + start + count);
  values.erase(values.begin() + start, values.begin() + start + count);
  std::vector<Value> inserted;
  for (std::size_t i = 2; i < args.size(); ++i) inserted.push_back(vector->CoerceElement(vm, args[i]));
  values.insert(values.begin() + start, inserted.begin(), inserted.end());
  return Value::Obj(removed);
}

enum class Iteration { kEvery, kSome, kForEach, kMap, kFilter };

Value Iterate(VM& vm, Value self, Args args, Iteration kind) {
  VectorObject* vector = This(vm, self);
  const Value callback = Arg(args, 0);
  const Value receiver = Arg(args, 1);
  auto* out = kind == Iteration::kMap || kind == Iteration::kFilter
                  ? static_cast<VectorObject*>(NewLike(vm, vector))
                  : nullptr;
  // The size is read on every pass, so a callback that adds or removes elements changes how many
  // are visited.
  for (std::size_t i = 0; i < vector->values.size(); ++i) {
    const Value element = vector->values[i];
    const Value call_args[] = {element, Value::Int(static_cast<std::int32_t>(i)), self};
    // The callback gets the element, its index and the vector itself, with null as receiver when
    // the second argument is null or undefined.
    const Value result = vm.Call(callback, receiver.IsNullish() ? Value::Null() : receiver, call_args);
    switch (kind) {
      case Iteration::kEvery:
        if (!vm.ToBoolean(result)) return Value::Bool(false);
        break;
      case Iteration::kSome:
        if (vm.ToBoolean(result)) return Value::Bool(true);
        break;
      case Iteration::kForEach: break;
      // map coerces each result to the element type of a vector of the same class; filter keeps
      // the original elements whose results are truthy.
      case Iteration::kMap: out->values.push_back(out->CoerceElement(vm, result)); break;
      case Iteration::kFilter:
        if (vm.ToBoolean(result)) out->values.push_back(element);
        break;
    }
  }
  if (kind == Iteration::kEvery) return Value::Bool(true);
  if (kind == Iteration::kSome) return Value::Bool(false);
  if (kind == Iteration::kForEach) return Value();
  return Value::Obj(out);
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

Value Sort(VM& vm, Value self, Args args) {
  VectorObject* vector = This(vm, self);
  // Sorting is Array's: copy out, sort with the same arguments, copy back.
  Object* array = vm.NewArray(vector->values);
  vm.CallPublic(Value::Obj(array), u"sort", args);
  std::vector<Value> sorted = static_cast<ArrayObject*>(array)->values;
  // Array's sort leaves the undefined elements as holes at the end.
  sorted.resize(vector->values.size());
  for (Value& v : sorted)
    if (IsArrayHole(v)) v = Value();
  vector->values = std::move(sorted);
  return self;
}

ClassObject* NewVectorClass(VM& vm, const std::u16string& element_name, ClassObject* element) {
  ClassObject* klass =
      vm.DefineClass(u"__AS3__.vec", u"Vector.<" + element_name + u">", vm.object_class, AllocVector);
  klass->vector_element = element;
  klass->native_ctor = VectorCtor;
  klass->native_call = VectorCall;
  klass->is_final = false;
  vm.DefineAccessor(klass, u"length", Length, SetLength);
  vm.DefineAccessor(klass, u"fixed", Fixed, SetFixed);
  const std::pair<const char16_t*, NativeFn> methods[] = {
      {u"push", Push},
      {u"pop", Pop},
      {u"shift", Shift},
      {u"unshift", Unshift},
      {u"insertAt", InsertAt},
      {u"removeAt", RemoveAt},
      {u"join", Join},
      {u"toString", ToStringNative},
      {u"toLocaleString", ToLocaleStringNative},
      {u"reverse", Reverse},
      {u"indexOf", IndexOf},
      {u"lastIndexOf", LastIndexOf},
      {u"concat", Concat},
      {u"slice", Slice},
      {u"splice", Splice},
      {u"every", Every},
      {u"some", Some},
      {u"forEach", ForEach},
      {u"map", Map},
      {u"filter", Filter},
      {u"sort", Sort},
  };
  for (const auto& [name, fn] : methods) vm.DefineProtoMethod(klass, name, fn, 1);
  return klass;
}

Value GenericCall(VM& vm, ClassObject*, Args) {
  // Calling the unparameterized Vector as a function always throws TypeError 1127.
  vm.ThrowError(ErrorType::kTypeError, 1127);
}

}  // namespace

ClassObject* MakeVectorClass(VM& vm, ClassObject* element) {
  // A null element class makes the Vector.<*> class, whose vectors store values unconverted.
  if (!element) return NewVectorClass(vm, u"*", nullptr);
  std::u16string name = element->full_name;
  return NewVectorClass(vm, name, element);
}

std::vector<Value>* VectorValuesOf(const Value& value) {
  VectorObject* vector = AsVector(value);
  // The pointer reaches the vector's own storage; writes through it skip element coercion and the
  // fixed check.
  return vector ? &vector->values : nullptr;
}

void InstallVectorClasses(VM& vm) {
  // The generic Vector is stored on the VM along with the int, uint, Number and Object
  // specializations.
  ClassObject* generic = vm.vector_class = vm.DefineClass(u"__AS3__.vec", u"Vector", vm.object_class);
  generic->native_call = GenericCall;
  vm.vector_int_class = NewVectorClass(vm, u"int", vm.int_class);
  vm.vector_uint_class = NewVectorClass(vm, u"uint", vm.uint_class);
  vm.vector_number_class = NewVectorClass(vm, u"Number", vm.number_class);
  vm.vector_object_class = NewVectorClass(vm, u"Object", vm.object_class);
}

}  // namespace gleam::avm2

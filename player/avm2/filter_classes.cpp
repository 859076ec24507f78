// flash.filters: each filter keeps its parameters as properties, made from the constructor's
// arguments in order; ReadFilter turns one into the renderer's filter.
#include <algorithm>

#include "player/avm2/bitmap_classes.h"
#include "player/filter_parameters.h"

namespace gleam::avm2 {
namespace {

// One property of a filter class. `kind` picks how constructor arguments are coerced. `number` is
// the default for the numeric kinds and, when nonzero, means true for kBool. `text` is the default
// used only by kString.
struct Parameter {
  const char16_t* name;
  enum class Kind { kNumber, kUint, kInt, kBool, kString, kObject } kind;
  double number = 0;
  const char16_t* text = nullptr;
};
using P = Parameter;
using K = Parameter::Kind;

// `name` has no package prefix, since FilterClassOf adds "flash.filters::". `parameters` is in
// constructor-argument order, because FilterCtor maps args[i] to parameters[i] and FilterClone
// passes values back in that same order.
struct FilterClass {
  const char16_t* name;
  std::vector<Parameter> parameters;
};

// Built once, as a function-local static, on the first call. Reordering entries inside a class
// changes which argument sets which property.
const std::vector<FilterClass>& FilterClasses() {
  static const std::vector<FilterClass> classes = {
      {u"BlurFilter", {{u"blurX", K::kNumber, 4}, {u"blurY", K::kNumber, 4}, {u"quality", K::kInt, 1}}},
      {u"GlowFilter",
       {{u"color", K::kUint, 0xFF0000},
        {u"alpha", K::kNumber, 1},
        {u"blurX", K::kNumber, 6},
        {u"blurY", K::kNumber, 6},
        {u"strength", K::kNumber, 2},
        {u"quality", K::kInt, 1},
        {u"inner", K::kBool, 0},
        {u"knockout", K::kBool, 0}}},
      {u"DropShadowFilter",
       {{u"distance", K::kNumber, 4},
        {u"angle", K::kNumber, 45},
        {u"color", K::kUint, 0},
        {u"alpha", K::kNumber, 1},
        {u"blurX", K::kNumber, 4},
        {u"blurY", K::kNumber, 4},
        {u"strength", K::kNumber, 1},
        {u"quality", K::kInt, 1},
        {u"inner", K::kBool, 0},
        {u"knockout", K::kBool, 0},
        {u"hideObject", K::kBool, 0}}},
      {u"BevelFilter",
       {{u"distance", K::kNumber, 4},
        {u"angle", K::kNumber, 45},
        {u"highlightColor", K::kUint, 0xFFFFFF},
        {u"highlightAlpha", K::kNumber, 1},
        {u"shadowColor", K::kUint, 0},
        {u"shadowAlpha", K::kNumber, 1},
        {u"blurX", K::kNumber, 4},
        {u"blurY", K::kNumber, 4},
        {u"strength", K::kNumber, 1},
        {u"quality", K::kInt, 1},
        {u"type", K::kString, 0, u"inner"},
        {u"knockout", K::kBool, 0}}},
      {u"ColorMatrixFilter", {{u"matrix", K::kObject}}},
      {u"ConvolutionFilter",
       {{u"matrixX", K::kNumber, 0},
        {u"matrixY", K::kNumber, 0},
        {u"matrix", K::kObject},
        {u"divisor", K::kNumber, 1},
        {u"bias", K::kNumber, 0},
        {u"preserveAlpha", K::kBool, 1},
        {u"clamp", K::kBool, 1},
        {u"color", K::kUint, 0},
        {u"alpha", K::kNumber, 0}}},
      {u"DisplacementMapFilter",
       {{u"mapBitmap", K::kObject},
        {u"mapPoint", K::kObject},
        {u"componentX", K::kUint, 0},
        {u"componentY", K::kUint, 0},
        {u"scaleX", K::kNumber, 0},
        {u"scaleY", K::kNumber, 0},
        {u"mode", K::kString, 0, u"wrap"},
        {u"color", K::kUint, 0},
        {u"alpha", K::kNumber, 0}}},
      {u"GradientGlowFilter",
       {{u"distance", K::kNumber, 4},
        {u"angle", K::kNumber, 45},
        {u"colors", K::kObject},
        {u"alphas", K::kObject},
        {u"ratios", K::kObject},
        {u"blurX", K::kNumber, 4},
        {u"blurY", K::kNumber, 4},
        {u"strength", K::kNumber, 1},
        {u"quality", K::kInt, 1},
        {u"type", K::kString, 0, u"inner"},
        {u"knockout", K::kBool, 0}}},
      {u"GradientBevelFilter",
       {{u"distance", K::kNumber, 4},
        {u"angle", K::kNumber, 45},
        {u"colors", K::kObject},
        {u"alphas", K::kObject},
        {u"ratios", K::kObject},
        {u"blurX", K::kNumber, 4},
        {u"blurY", K::kNumber, 4},
        {u"strength", K::kNumber, 1},
        {u"quality", K::kInt, 1},
        {u"type", K::kString, 0, u"inner"},
        {u"knockout", K::kBool, 0}}},
  };
  return classes;
}

// Walks from the value's class up through its superclasses, so an instance of a script subclass of
// GlowFilter still finds GlowFilter's table. A plain BitmapFilter, or any non-object, gives null.
const FilterClass* FilterClassOf(VM& vm, const Value& value) {
  if (!value.IsObject()) return nullptr;
  for (ClassObject* klass = vm.ClassOf(value); klass; klass = klass->super_class) {
    for (const FilterClass& filter : FilterClasses())
      if (klass->full_name == std::u16string(u"flash.filters::") + filter.name) return &filter;
  }
  return nullptr;
}

// Converts one argument to the parameter's kind. kObject values pass through untouched, and
// CopyArray handles arrays afterwards.
Value Coerced(VM& vm, const Parameter& p, const Value& v) {
  switch (p.kind) {
    case K::kNumber: return Value::Numeric(vm.ToNumber(v));
    case K::kUint: return Value::Uint(vm.ToUint32(v));
    case K::kInt: return Value::Int(vm.ToInt32(v));
    case K::kBool: return Value::Bool(vm.ToBoolean(v));
    // Null and undefined stay null here instead of becoming the text "null".
    case K::kString: return v.IsNullish() ? Value::Null() : vm.Str(vm.ToText(v));
    case K::kObject: return v;
  }
  return v;
}

// The value a parameter takes when its argument is missing or undefined. Numeric kinds go through
// Coerced, so GlowFilter's color 0xFF0000 becomes a uint value and quality 1 becomes an int.
Value Default(VM& vm, const Parameter& p) {
  switch (p.kind) {
    case K::kString: return vm.Str(p.text);
    case K::kObject: return Value::Null();
    case K::kBool: return Value::Bool(p.number != 0);
    default: return Coerced(vm, p, Value::Number(p.number));
  }
}

// A copy of an array argument, so that a filter never shares its caller's array.
Value CopyArray(VM& vm, const Value& v) {
  // A null default, or any non-object, is returned as it is.
  if (!v.IsObject()) return v;
  std::vector<Value> values;
  // Negative lengths read as 0, and lengths above 65536 are cut to 65536.
  const int length = std::clamp(vm.ToInt32(vm.GetPublic(v, u"length")), 0, 1 << 16);
  for (int i = 0; i < length; ++i)
    values.push_back(Value::Numeric(vm.ToNumber(vm.GetPublic(v, NumberToString(i)))));
  return Value::Obj(vm.NewArray(std::move(values)));
}

// Native constructor shared by every filter class. For new BlurFilter(8), blurX is 8 while blurY
// and quality take their defaults of 4 and 1. An instance whose class chain holds no filter class
// gets no properties.
void FilterCtor(VM& vm, Object* instance, Args args) {
  const FilterClass* filter = FilterClassOf(vm, Value::Obj(instance));
  if (!filter) return;
  for (std::size_t i = 0; i < filter->parameters.size(); ++i) {
    const Parameter& p = filter->parameters[i];
    Value value = i < args.size() && !args[i].IsUndefined() ? Coerced(vm, p, args[i]) : Default(vm, p);
    // The array-valued parameters (matrix, colors, alphas, ratios) are copied. mapBitmap and
    // mapPoint are kept as the given objects.
    if (p.kind == K::kObject && std::u16string(p.name) != u"mapBitmap" &&
        std::u16string(p.name) != u"mapPoint")
      value = CopyArray(vm, value);
    // Parameters live as dynamic properties under their names, so scripts read and write them as
    // ordinary public properties, and ReadFilter and FilterClone look them up by those same names.
    instance->dynamic().Set(vm.Intern(p.name), value, true);
  }
}

// Reads each parameter's current property value in table order and constructs the instance's own
// class with them. FilterCtor therefore coerces the values again and makes fresh array copies. A
// non-filter self is returned unchanged.
Value FilterClone(VM& vm, Value self, Args) {
  const FilterClass* filter = FilterClassOf(vm, self);
  if (!filter) return self;
  std::vector<Value> args;
  for (const Parameter& p : filter->parameters) args.push_back(vm.GetPublic(self, p.name));
  return Value::Obj(vm.ConstructClass(vm.ClassOf(self), args));
}

}  // namespace

// Gives the renderer's filter for a filter instance, or nullopt for anything else. The callbacks
// below read properties lazily, and FilterFromParameters decides which names it asks for. The
// callbacks capture `vm` and `get` by reference, so they must not be kept after this call returns.
std::optional<player::Filter> ReadFilter(VM& vm, const Value& value) {
  const FilterClass* klass = FilterClassOf(vm, value);
  if (!klass) return std::nullopt;
  // Each byte of the ASCII name is widened to a char16_t to form the property name.
  const auto get = [&vm, value](std::string_view name) {
    return vm.GetPublic(value, std::u16string(name.begin(), name.end()));
  };
  player::FilterParameters p;
  p.number = [&](std::string_view name) { return vm.ToNumber(get(name)); };
  p.flag = [&](std::string_view name) { return vm.ToBoolean(get(name)); };
  p.text = [&](std::string_view name) { return Utf16ToUtf8(vm.ToText(get(name))); };
  // At most `limit` numbers are read from an array property. A non-object gives an empty vector
  // and a negative length counts as 0. With length 25 and limit 20, twenty values are read.
  p.numbers = [&](std::string_view name, std::size_t limit) {
    std::vector<double> out;
    const Value array = get(name);
    if (!array.IsObject()) return out;
    const std::size_t length =
        static_cast<std::size_t>(std::max(0, vm.ToInt32(vm.GetPublic(array, u"length"))));
    for (std::size_t i = 0; i < std::min(length, limit); ++i)
      out.push_back(vm.ToNumber(vm.GetPublic(array, NumberToString(static_cast<double>(i)))));
    return out;
  };
  // The table's class name, such as "GlowFilter", is used even for a script subclass, and it
  // selects the renderer filter.
  std::u16string name = klass->name;
  return player::FilterFromParameters(Utf16ToUtf8(name), p);
}

// BitmapFilter is the base class and carries clone. Every table class derives from it and runs
// FilterCtor, which stores its state as dynamic properties.
void InstallFilterClasses(VM& vm) {
  ClassObject* base = vm.DefineClass(u"flash.filters", u"BitmapFilter", vm.object_class);
  vm.DefineProtoMethod(base, u"clone", FilterClone, 0);
  for (const FilterClass& filter : FilterClasses()) {
    ClassObject* klass = vm.DefineClass(u"flash.filters", filter.name, base);
    klass->native_ctor = FilterCtor;
  }
  // LOW is 1, which matches the quality default in every table entry.
  ClassObject* quality = vm.DefineClass(u"flash.filters", u"BitmapFilterQuality", vm.object_class);
  vm.DefineConstant(quality, u"LOW", Value::Int(1));
  vm.DefineConstant(quality, u"MEDIUM", Value::Int(2));
  vm.DefineConstant(quality, u"HIGH", Value::Int(3));
  ClassObject* type = vm.DefineClass(u"flash.filters", u"BitmapFilterType", vm.object_class);
  vm.DefineConstant(type, u"INNER", vm.Str(u"inner"));
  vm.DefineConstant(type, u"OUTER", vm.Str(u"outer"));
  vm.DefineConstant(type, u"FULL", vm.Str(u"full"));
  ClassObject* mode = vm.DefineClass(u"flash.filters", u"DisplacementMapFilterMode", vm.object_class);
  vm.DefineConstant(mode, u"WRAP", vm.Str(u"wrap"));
  vm.DefineConstant(mode, u"CLAMP", vm.Str(u"clamp"));
  vm.DefineConstant(mode, u"IGNORE", vm.Str(u"ignore"));
  vm.DefineConstant(mode, u"COLOR", vm.Str(u"color"));
}

}  // namespace gleam::avm2

// flash.filters: each filter class as an object of its parameters, in constructor order,
// with their defaults, and clone. Numbers are stored as numbers, flags as booleans; the
// renderer reads the same members when a clip's filters are set.
#include <string>
#include <vector>

#include "player/avm1/bitmap_data_object.h"
#include "player/avm1/core_library.h"
#include "player/avm1/geom_objects.h"
#include "player/avm1/native_class.h"
#include "player/filter_parameters.h"

namespace gleam::avm1 {
namespace {

// The kind decides how a constructor argument is converted and what default an omitted one gets.
enum class Kind { kNumber, kInteger, kBoolean, kString, kArray, kObject };

struct Parameter {
  const char* name;
  Kind kind;
  // For booleans any non-zero default means true.
  double number = 0;           // default for numbers, integers and booleans
  const char* text = nullptr;  // default for strings
};

struct FilterClass {
  const char* name;
  std::vector<Parameter> parameters;
};

// Built once on first use. The order of each class's parameters is its constructor's argument
// order, so argument i fills parameter i and clone passes them back the same way.
const std::vector<FilterClass>& FilterClasses() {
  static const std::vector<FilterClass> classes = {
      {"BlurFilter",
       {{"blurX", Kind::kNumber, 4}, {"blurY", Kind::kNumber, 4}, {"quality", Kind::kInteger, 1}}},
      {"DropShadowFilter",
       {{"distance", Kind::kNumber, 4},
        {"angle", Kind::kNumber, 45},
        {"color", Kind::kInteger, 0},
        {"alpha", Kind::kNumber, 1},
        {"blurX", Kind::kNumber, 4},
        {"blurY", Kind::kNumber, 4},
        {"strength", Kind::kNumber, 1},
        {"quality", Kind::kInteger, 1},
        {"inner", Kind::kBoolean, 0},
        {"knockout", Kind::kBoolean, 0},
        {"hideObject", Kind::kBoolean, 0}}},
      {"GlowFilter",
       {{"color", Kind::kInteger, 0xFF0000},
        {"alpha", Kind::kNumber, 1},
        {"blurX", Kind::kNumber, 6},
        {"blurY", Kind::kNumber, 6},
        {"strength", Kind::kNumber, 2},
        {"quality", Kind::kInteger, 1},
        {"inner", Kind::kBoolean, 0},
        {"knockout", Kind::kBoolean, 0}}},
      {"BevelFilter",
       {{"distance", Kind::kNumber, 4},
        {"angle", Kind::kNumber, 45},
        {"highlightColor", Kind::kInteger, 0xFFFFFF},
        {"highlightAlpha", Kind::kNumber, 1},
        {"shadowColor", Kind::kInteger, 0},
        {"shadowAlpha", Kind::kNumber, 1},
        {"blurX", Kind::kNumber, 4},
        {"blurY", Kind::kNumber, 4},
        {"strength", Kind::kNumber, 1},
        {"quality", Kind::kInteger, 1},
        {"type", Kind::kString, 0, "inner"},
        {"knockout", Kind::kBoolean, 0}}},
      {"GradientGlowFilter",
       {{"distance", Kind::kNumber, 4},
        {"angle", Kind::kNumber, 45},
        {"colors", Kind::kArray},
        {"alphas", Kind::kArray},
        {"ratios", Kind::kArray},
        {"blurX", Kind::kNumber, 4},
        {"blurY", Kind::kNumber, 4},
        {"strength", Kind::kNumber, 1},
        {"quality", Kind::kInteger, 1},
        {"type", Kind::kString, 0, "inner"},
        {"knockout", Kind::kBoolean, 0}}},
      {"GradientBevelFilter",
       {{"distance", Kind::kNumber, 4},
        {"angle", Kind::kNumber, 45},
        {"colors", Kind::kArray},
        {"alphas", Kind::kArray},
        {"ratios", Kind::kArray},
        {"blurX", Kind::kNumber, 4},
        {"blurY", Kind::kNumber, 4},
        {"strength", Kind::kNumber, 1},
        {"quality", Kind::kInteger, 1},
        {"type", Kind::kString, 0, "inner"},
        {"knockout", Kind::kBoolean, 0}}},
      {"ColorMatrixFilter", {{"matrix", Kind::kArray}}},
      {"ConvolutionFilter",
       {{"matrixX", Kind::kInteger, 0},
        {"matrixY", Kind::kInteger, 0},
        {"matrix", Kind::kArray},
        {"divisor", Kind::kNumber, 1},
        {"bias", Kind::kNumber, 0},
        {"preserveAlpha", Kind::kBoolean, 1},
        {"clamp", Kind::kBoolean, 1},
        {"color", Kind::kInteger, 0},
        {"alpha", Kind::kNumber, 0}}},
      {"DisplacementMapFilter",
       {{"mapBitmap", Kind::kObject},
        {"mapPoint", Kind::kObject},
        {"componentX", Kind::kInteger, 0},
        {"componentY", Kind::kInteger, 0},
        {"scaleX", Kind::kNumber, 0},
        {"scaleY", Kind::kNumber, 0},
        {"mode", Kind::kString, 0, "wrap"},
        {"color", Kind::kInteger, 0},
        {"alpha", Kind::kNumber, 0}}},
  };
  return classes;
}

// A linear search by exact name; an unknown name gives null.
const FilterClass* ClassNamed(std::string_view name) {
  for (const FilterClass& c : FilterClasses())
    if (name == c.name) return &c;
  return nullptr;
}

// Numbers keep fractions and integers go through ToInt32, so quality 2.7 becomes 2. Arrays and
// objects are stored as given, without a type check or copy.
Value Converted(Engine& engine, const Parameter& p, const Value& value) {
  switch (p.kind) {
    case Kind::kNumber: return Value(engine.ToNumber(value));
    case Kind::kInteger: return Value(engine.ToInt32(value));
    case Kind::kBoolean: return Value(engine.ToBoolean(value));
    case Kind::kString: return Value(engine.ToString(value));
    case Kind::kArray:
    case Kind::kObject: return value;
  }
  return value;
}

Value Default(Engine& engine, const Parameter& p) {
  switch (p.kind) {
    case Kind::kNumber: return Value(p.number);
    case Kind::kInteger: return Value(static_cast<int>(p.number));
    case Kind::kBoolean: return Value(p.number != 0);
    case Kind::kString: return Value(engine.Intern(p.text));
    case Kind::kArray: {
      // Each construction gets a fresh empty array, so instances never share one. "matrix" stays
      // undefined; FilterConstruct replaces that only for ColorMatrixFilter, so
      // ConvolutionFilter's matrix can stay undefined.
      if (std::string_view(p.name) != "matrix") return Value(engine.NewArray({}));
      return Value();
    }
    case Kind::kObject: {
      // mapPoint defaults to a new Point(0, 0); other object parameters, that is mapBitmap,
      // default to null.
      if (std::string_view(p.name) == "mapPoint") {
        const Value origin[2] = {0, 0};
        return NewGeomObject(engine, "Point", Args(origin, 2));
      }
      return Value::Null();
    }
  }
  return Value();
}

// The identity colour matrix (4 rows of 5).
Value IdentityColorMatrix(Engine& engine) {
  std::vector<Value> m(20, Value(0));
  // The matrix is row-major with 5 columns, so stepping by 6 walks the diagonal: indices 0, 6, 12
  // and 18 get 1 and every offset stays 0.
  for (int i = 0; i < 4; ++i) m[i * 6] = Value(1);
  return Value(engine.NewArray(m));
}

// The filter class a constructor or instance belongs to, by the name its constructor holds.
const FilterClass* ClassOf(Engine& engine, Object* self) {
  // The name is defined on each class's prototype, so an instance reaches it through its prototype
  // chain.
  const Value name = MemberOf(engine, Value(self), "__filterClass");
  return name.IsString() ? ClassNamed(engine.ToUtf8(name)) : nullptr;
}

Value FilterConstruct(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  const FilterClass* filter = ClassOf(engine, self);
  // An object with no known filter class name is left without parameters.
  if (filter == nullptr) return Value();
  for (std::size_t i = 0; i < filter->parameters.size(); ++i) {
    const Parameter& p = filter->parameters[i];
    // Missing arguments take their defaults and extra arguments are ignored; an explicit undefined
    // is converted rather than defaulted.
    Value v = i < args.size() ? Converted(engine, p, args[i]) : Default(engine, p);
    // An undefined matrix, whether omitted or passed as undefined, becomes the identity matrix for
    // ColorMatrixFilter.
    if (v.IsUndefined() && std::string_view(p.name) == "matrix" &&
        std::string_view(filter->name) == "ColorMatrixFilter")
      v = IdentityColorMatrix(engine);
    // Stored through SetMember, so setters and watchers on the chain see each parameter.
    engine.SetMember(self, engine.Intern(p.name), v);
  }
  return Value();
}

// A new filter of the same class with the same parameters (arrays copied).
Value FilterClone(Engine& engine, Object* self, const Args&) {
  if (self == nullptr) return Value();
  const FilterClass* filter = ClassOf(engine, self);
  if (filter == nullptr) return Value();
  std::vector<Value> args;
  for (const Parameter& p : filter->parameters) {
    Value v = MemberOf(engine, Value(self), p.name);
    // Arrays are copied through the script's own concat so the clone and the original never share
    // one; object parameters such as mapBitmap stay shared.
    if (p.kind == Kind::kArray && v.IsObject())
      v = engine.CallMethod(v.object(), engine.Intern("concat"), Args());
    args.push_back(v);
  }
  // The constructor is looked up by class name in flash.filters when the clone is made.
  const Value ctor = MemberOf(engine, Value(PackageObject(engine, "flash.filters")), filter->name);
  return engine.Construct(ctor, Args(args));
}

}  // namespace

// Values that are not filter objects give nullopt. The readers capture engine and value by
// reference and read members only when FilterFromParameters asks, so they are valid only during
// this call.
std::optional<player::Filter> ReadFilterObject(Engine& engine, const Value& value) {
  Object* object = value.AsObjectOrNull();
  const FilterClass* filter = object ? ClassOf(engine, object) : nullptr;
  if (filter == nullptr) return std::nullopt;
  player::FilterParameters p;
  p.number = [&](std::string_view name) { return NumberMember(engine, value, name); };
  p.flag = [&](std::string_view name) { return engine.ToBoolean(MemberOf(engine, value, name)); };
  p.text = [&](std::string_view name) { return engine.ToUtf8(MemberOf(engine, value, name)); };
  p.numbers = [&](std::string_view name, std::size_t limit) {
    std::vector<double> out;
    const Value array = MemberOf(engine, value, name);
    if (!array.IsObject()) return out;
    const double length = NumberMember(engine, array, "length");
    // At most `limit` elements are read, and never past the array's length; each is read by its
    // index as a string name.
    for (std::size_t i = 0; i < limit && static_cast<double>(i) < length; ++i)
      out.push_back(NumberMember(engine, array, std::to_string(i)));
    return out;
  };
  return player::FilterFromParameters(filter->name, p);
}

void InstallFilterClasses(Engine& engine) {
  Object* filters = PackageObject(engine, "flash.filters");
  Object* base_proto = engine.NewObject();
  DefineMethods(engine, base_proto, {{"clone", FilterClone}});
  // BitmapFilter has neither call nor construct functions; its prototype holds clone and is the
  // __proto__ of every filter prototype below.
  DefineClass(engine, filters, "BitmapFilter", nullptr, nullptr, base_proto);
  for (const FilterClass& c : FilterClasses()) {
    Object* proto = engine.NewObject(base_proto);
    // The class name is hidden and read-only, so ClassOf can find it while for..in does not list
    // it.
    engine.Define(proto, "__filterClass", Value(engine.Intern(c.name)), kHidden | kReadOnly);
    DefineClass(engine, filters, c.name, nullptr, FilterConstruct, proto);
  }
}

}  // namespace gleam::avm1

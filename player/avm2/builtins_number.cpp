// Boolean, Number, int, uint and Math.
#include <charconv>
#include <cmath>
#include <random>

#include "player/avm2/builtins.h"

namespace gleam::avm2 {
namespace {

// Reads the receiver of a Number, int or uint method as a double. Any class object and
// Number.prototype count as 0, and any other receiver throws TypeError 1004 naming the method.
double ThisNumber(VM& vm, const Value& self, const char16_t* method) {
  if (self.IsNumeric()) return self.AsDouble();
  if (self.IsObject() && self.object->kind() == ObjectKind::kClass) return 0;  // Number.prototype
  if (self.IsObject() && self.object == vm.number_class->prototype) return 0;
  vm.ThrowError(ErrorType::kTypeError, 1004, {method});
}

// Number() with no argument gives the int 0; otherwise it gives the argument converted to a
// Number.
Value NumberCall(VM& vm, ClassObject*, Args args) {
  return args.empty() ? Value::Int(0) : Value::Number(vm.ToNumber(args[0]));
}
Value IntCall(VM& vm, ClassObject*, Args args) {
  return Value::Int(args.empty() ? 0 : vm.ToInt32(args[0]));
}
Value UintCall(VM& vm, ClassObject*, Args args) {
  return Value::Uint(args.empty() ? 0 : vm.ToUint32(args[0]));
}
// Boolean() with no argument is false.
Value BooleanCall(VM& vm, ClassObject*, Args args) {
  return Value::Bool(!args.empty() && vm.ToBoolean(args[0]));
}

Value NumberToStringNative(VM& vm, Value self, Args args) {
  const double d = ThisNumber(vm, self, u"Number.prototype.toString");
  int radix = 10;
  // An undefined radix means 10. Any other radix is converted and must lie in 2..36, else a
  // RangeError is thrown carrying the radix.
  if (!args.empty() && !args[0].IsUndefined()) radix = vm.ToInt32(args[0]);
  if (radix < 2 || radix > 36) vm.ThrowError(ErrorType::kRangeError, 1003, {NumberToString(radix)});
  return vm.Str(NumberToRadix(d, radix));
}

Value NumberValueOf(VM& vm, Value self, Args) {
  return Value::Numeric(ThisNumber(vm, self, u"Number.prototype.valueOf"));
}

// Rounds half away from zero at `digits` decimals, as Flash does for toFixed.
std::string Fixed(double d, int digits) {
  // Callers keep |d| below 1e21 and digits at most 26, so the fixed-format text fits in the
  // buffer.
  char buffer[512];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed, digits);
  return std::string(buffer, result.ptr);
}

Value NumberToFixed(VM& vm, Value self, Args args) {
  const double d = ThisNumber(vm, self, u"Number.prototype.toFixed");
  const int digits = vm.ToInt32(Arg(args, 0));
  // A digit count outside 0..20 throws before any check of the value itself.
  if (digits < 0 || digits > 20) vm.ThrowError(ErrorType::kRangeError, 1002);
  if (std::isnan(d)) return vm.Str(u"NaN");
  // Magnitudes of 1e21 and above, infinities included, use the plain number-to-string form.
  if (std::fabs(d) >= 1e21) return vm.Str(NumberToString(d));
  std::string text = Fixed(d, digits);
  // A negative value that rounds to zero loses its sign: -0.001 with 2 digits formats as "-0.00",
  // which reads back as 0, so "0.00" is returned.
  if (text[0] == '-' && std::stod(text) == 0) text.erase(0, 1);
  return vm.Str(Utf8ToUtf16(text));
}

Value NumberToExponential(VM& vm, Value self, Args args) {
  const double d = ThisNumber(vm, self, u"Number.prototype.toExponential");
  const int digits = vm.ToInt32(Arg(args, 0));
  if (digits < 0 || digits > 20) vm.ThrowError(ErrorType::kRangeError, 1002);
  if (!std::isfinite(d)) return vm.Str(NumberToString(d));
  char buffer[128];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::scientific, digits);
  std::string text(buffer, result.ptr);
  // "1.5e+02" -> "1.5e+2"
  const std::size_t e = text.find('e');
  std::string mantissa = text.substr(0, e);
  // The digits after the sign lose leading zeros but keep at least one, so "e+00" becomes "e+0".
  // text[e + 1] is that sign, which scientific formatting always writes.
  std::string exponent = text.substr(e + 2);
  while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
  return vm.Str(Utf8ToUtf16(mantissa + "e" + text[e + 1] + exponent));
}

Value NumberToPrecision(VM& vm, Value self, Args args) {
  const double d = ThisNumber(vm, self, u"Number.prototype.toPrecision");
  // With no precision argument the result is the plain string form.
  if (args.empty() || args[0].IsUndefined()) return vm.Str(NumberToString(d));
  const int precision = vm.ToInt32(args[0]);
  if (precision < 1 || precision > 21) vm.ThrowError(ErrorType::kRangeError, 1002);
  if (!std::isfinite(d)) return vm.Str(NumberToString(d));
  // Zero is handled here because log10(0) is minus infinity; precision 3 gives "0.00".
  if (d == 0) {
    std::string text = "0";
    if (precision > 1) text += "." + std::string(precision - 1, '0');
    return vm.Str(Utf8ToUtf16(text));
  }
  // floor(log10|d|) is the decimal exponent: 123456 gives 5 and 0.00123 gives -3.
  const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(d))));
  // Exponential form is used when the exponent is below -6 or at least the precision, with
  // precision - 1 fraction digits, so 123456 at precision 3 gives "1.23e+5". self is passed, so
  // the receiver is read again there.
  if (exponent < -6 || exponent >= precision) {
    const Value digits[] = {Value::Int(precision - 1)};
    return NumberToExponential(vm, self, digits);
  }
  // Otherwise precision - 1 - exponent decimals keep precision significant digits: 0.00123 at
  // precision 2 gets 4 decimals, "0.0012".
  return vm.Str(Utf8ToUtf16(Fixed(d, std::max(0, precision - 1 - exponent))));
}

Value BooleanToString(VM& vm, Value self, Args) {
  if (self.tag == Tag::kBoolean) return vm.Str(self.boolean ? u"true" : u"false");
  // Boolean.prototype itself reads as false.
  if (self.IsObject() && self.object == vm.boolean_class->prototype) return vm.Str(u"false");
  vm.ThrowError(ErrorType::kTypeError, 1004, {u"Boolean.prototype.toString"});
}

Value BooleanValueOf(VM& vm, Value self, Args) {
  if (self.tag == Tag::kBoolean) return self;
  if (self.IsObject() && self.object == vm.boolean_class->prototype) return Value::Bool(false);
  vm.ThrowError(ErrorType::kTypeError, 1004, {u"Boolean.prototype.valueOf"});
}

// --- Math ---

double N(VM& vm, Args args, std::size_t i) {
  // Argument i converted to a Number.
  return vm.ToNumber(Arg(args, i));
}

// Defines a Math native that converts the first argument to a Number and returns EXPR of it as a
// Number.
#define GLEAM_MATH1(NAME, EXPR)          \
  Value NAME(VM& vm, Value, Args args) { \
    const double x = N(vm, args, 0);     \
    return Value::Number(EXPR);          \
  }
GLEAM_MATH1(MathAbs, std::fabs(x))
GLEAM_MATH1(MathAcos, std::acos(x))
GLEAM_MATH1(MathAsin, std::asin(x))
GLEAM_MATH1(MathAtan, std::atan(x))
GLEAM_MATH1(MathCeil, std::ceil(x))
GLEAM_MATH1(MathCos, std::cos(x))
GLEAM_MATH1(MathExp, std::exp(x))
GLEAM_MATH1(MathFloor, std::floor(x))
GLEAM_MATH1(MathLog, std::log(x))
GLEAM_MATH1(MathSin, std::sin(x))
GLEAM_MATH1(MathSqrt, std::sqrt(x))
GLEAM_MATH1(MathTan, std::tan(x))
#undef GLEAM_MATH1

Value MathRound(VM& vm, Value, Args args) {
  // Non-finite values, NaN included, return unchanged. floor(x + 0.5) rounds halves upward: 2.5
  // gives 3 and -2.5 gives -2.
  const double x = N(vm, args, 0);
  if (!std::isfinite(x)) return Value::Number(x);
  const double r = std::floor(x + 0.5);
  // A zero result from a negative input keeps the minus sign: -0.4 gives floor(0.1) = 0, returned
  // as -0, and -0 itself stays -0.
  if (r == 0 && (x < 0 || std::signbit(x))) return Value::Number(-0.0);
  return Value::Number(r);
}

Value MathAtan2(VM& vm, Value, Args args) {
  return Value::Number(std::atan2(N(vm, args, 0), N(vm, args, 1)));
}

Value MathPow(VM& vm, Value, Args args) {
  const double x = N(vm, args, 0), y = N(vm, args, 1);
  // std::pow gives 1 for pow(1, NaN) and for 1 or -1 raised to an infinity; these two checks
  // return NaN instead.
  if (std::isnan(y)) return Value::Number(std::nan(""));
  if ((x == 1 || x == -1) && std::isinf(y)) return Value::Number(std::nan(""));
  return Value::Number(std::pow(x, y));
}

Value MathMax(VM& vm, Value, Args args) {
  // With no arguments the result is -Infinity. The first NaN is returned at once, and later
  // arguments are not converted. Between zeros +0 wins, so max(-0, 0) is 0.
  double result = -INFINITY;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const double x = vm.ToNumber(args[i]);
    if (std::isnan(x)) return Value::Number(x);
    if (x > result || (x == 0 && result == 0 && !std::signbit(x))) result = x;
  }
  return Value::Number(result);
}

Value MathMin(VM& vm, Value, Args args) {
  // Mirrors MathMax: no arguments give Infinity, and between zeros -0 wins.
  double result = INFINITY;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const double x = vm.ToNumber(args[i]);
    if (std::isnan(x)) return Value::Number(x);
    if (x < result || (x == 0 && result == 0 && std::signbit(x))) result = x;
  }
  return Value::Number(result);
}

Value MathRandom(VM&, Value, Args) {
  // One generator is shared by all calls and seeded with a fixed value, so the same sequence is
  // produced each time the process starts. Results lie in [0, 1).
  static std::mt19937_64 generator(20010203);
  return Value::Number(std::uniform_real_distribution<double>(0.0, 1.0)(generator));
}

Value MathCall(VM& vm, ClassObject*, Args) {
  // Calling Math as a function throws TypeError 1075.
  vm.ThrowError(ErrorType::kTypeError, 1075);
}

// Constructing the class throws ArgumentError 2012 with the class's name.
Object* NoInstances(VM& vm, ClassObject* klass) {
  vm.ThrowError(ErrorType::kArgumentError, 2012, {klass->qname.name->text()});
}

}  // namespace

void InstallNumberClasses(VM& vm) {
  // The class pointers are also stored on the VM, where ThisNumber and the Boolean methods compare
  // against their prototypes.
  ClassObject* number = vm.number_class = vm.DefineClass(u"", u"Number", vm.object_class);
  ClassObject* integer = vm.int_class = vm.DefineClass(u"", u"int", vm.object_class);
  ClassObject* uinteger = vm.uint_class = vm.DefineClass(u"", u"uint", vm.object_class);
  ClassObject* boolean = vm.boolean_class = vm.DefineClass(u"", u"Boolean", vm.object_class);
  number->native_call = NumberCall;
  integer->native_call = IntCall;
  uinteger->native_call = UintCall;
  boolean->native_call = BooleanCall;
  // Number, int and uint share the same natives, but each class gets its own function objects.
  // toLocaleString reuses the toString native with length 0.
  for (ClassObject* klass : {number, integer, uinteger}) {
    klass->is_final = true;
    vm.DefineProtoMethod(klass, u"toString", NumberToStringNative, 1);
    vm.DefineProtoMethod(klass, u"valueOf", NumberValueOf, 0);
    vm.DefineProtoMethod(klass, u"toFixed", NumberToFixed, 1);
    vm.DefineProtoMethod(klass, u"toExponential", NumberToExponential, 1);
    vm.DefineProtoMethod(klass, u"toPrecision", NumberToPrecision, 1);
    vm.DefineProtoMethod(klass, u"toLocaleString", NumberToStringNative, 0);
    vm.DefineConstant(klass, u"length", Value::Int(1));
  }
  vm.DefineConstant(number, u"MAX_VALUE", Value::Number(1.7976931348623157e308));
  vm.DefineConstant(number, u"MIN_VALUE", Value::Number(4.9406564584124654e-324));
  vm.DefineConstant(number, u"NaN", Value::Number(std::nan("")));
  vm.DefineConstant(number, u"NEGATIVE_INFINITY", Value::Number(-INFINITY));
  vm.DefineConstant(number, u"POSITIVE_INFINITY", Value::Number(INFINITY));
  vm.DefineConstant(integer, u"MAX_VALUE", Value::Int(2147483647));
  vm.DefineConstant(integer, u"MIN_VALUE", Value::Int(INT32_MIN));
  vm.DefineConstant(uinteger, u"MAX_VALUE", Value::Uint(4294967295u));
  // uint.MIN_VALUE is stored as the int 0.
  vm.DefineConstant(uinteger, u"MIN_VALUE", Value::Int(0));
  boolean->is_final = true;
  vm.DefineProtoMethod(boolean, u"toString", BooleanToString, 0);
  vm.DefineProtoMethod(boolean, u"valueOf", BooleanValueOf, 0);
  vm.DefineConstant(boolean, u"length", Value::Int(1));

  // Math is final, and calling or constructing it throws, so all its members are static methods
  // and constants on the class object.
  ClassObject* math = vm.DefineClass(u"", u"Math", vm.object_class, NoInstances);
  math->native_call = MathCall;
  math->is_final = true;
  const std::pair<const char16_t*, NativeFn> functions[] = {
      {u"abs", MathAbs},     {u"acos", MathAcos},     {u"asin", MathAsin},   {u"atan", MathAtan},
      {u"atan2", MathAtan2}, {u"ceil", MathCeil},     {u"cos", MathCos},     {u"exp", MathExp},
      {u"floor", MathFloor}, {u"log", MathLog},       {u"max", MathMax},     {u"min", MathMin},
      {u"pow", MathPow},     {u"random", MathRandom}, {u"round", MathRound}, {u"sin", MathSin},
      {u"sqrt", MathSqrt},   {u"tan", MathTan},
  };
  for (const auto& [name, fn] : functions) vm.DefineMethod(math, name, fn);
  const std::pair<const char16_t*, double> constants[] = {
      {u"E", 2.718281828459045},        {u"LN10", 2.302585092994046},     {u"LN2", 0.6931471805599453},
      {u"LOG10E", 0.4342944819032518},  {u"LOG2E", 1.442695040888963387}, {u"PI", 3.141592653589793},
      {u"SQRT1_2", 0.7071067811865476}, {u"SQRT2", 1.4142135623730951},
  };
  for (const auto& [name, value] : constants) vm.DefineConstant(math, name, Value::Number(value));
}

}  // namespace gleam::avm2

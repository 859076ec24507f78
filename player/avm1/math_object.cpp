// Math: the mathematical functions and constants.
#include <cmath>
#include <limits>
#include <numbers>

#include "player/avm1/core_library.h"
#include "player/avm1/native_class.h"

namespace gleam::avm1 {
namespace {

// Wraps a plain double-to-double function as a native method; a missing argument gives NaN and any
// arguments after the first are ignored.
template <double (*F)(double)>
Value Unary(Engine& engine, Object*, const Args& args) {
  return Value(args.empty() ? std::nan("") : F(engine.ToNumber(args[0])));
}

double Abs(double x) {
  return std::fabs(x);
}
double Acos(double x) {
  return std::acos(x);
}
double Asin(double x) {
  return std::asin(x);
}
double Atan(double x) {
  return std::atan(x);
}
double Ceil(double x) {
  return std::ceil(x);
}
double Cos(double x) {
  return std::cos(x);
}
double Exp(double x) {
  return std::exp(x);
}
double Floor(double x) {
  return std::floor(x);
}
double Log(double x) {
  return std::log(x);
}
// Halves round toward positive infinity: 2.5 gives floor(3.0) = 3, but -2.5 gives floor(-2.0) =
// -2, and -2.6 gives floor(-2.1) = -3.
double Round(double x) {
  return std::floor(x + 0.5);
}
double Sin(double x) {
  return std::sin(x);
}
double Sqrt(double x) {
  return std::sqrt(x);
}
double Tan(double x) {
  return std::tan(x);
}

Value Atan2(Engine& engine, Object*, const Args& args) {
  // Both operands are required; with one or none the result is NaN rather than treating the
  // missing one as zero.
  if (args.size() < 2) return Value(std::nan(""));
  return Value(std::atan2(engine.ToNumber(args[0]), engine.ToNumber(args[1])));
}

Value Pow(Engine& engine, Object*, const Args& args) {
  if (args.size() < 2) return Value(std::nan(""));
  return Value(std::pow(engine.ToNumber(args[0]), engine.ToNumber(args[1])));
}

// min and max take two numbers; a missing second one makes NaN, none at all the identity.
Value Min(Engine& engine, Object*, const Args& args) {
  // With no arguments min returns positive infinity and max returns negative infinity; Math.min(3)
  // has a NaN second operand and so yields NaN.
  if (args.empty()) return Value(std::numeric_limits<double>::infinity());
  const double a = engine.ToNumber(args[0]);
  const double b = args.size() >= 2 ? engine.ToNumber(args[1]) : std::nan("");
  // This check is needed because any comparison with NaN is false, so without it b < a would fall
  // through and return a, making min(NaN, 1) answer NaN but min(1, NaN) answer 1.
  if (std::isnan(a) || std::isnan(b)) return Value(std::nan(""));
  // With equal operands a is returned, so min(2, 2) and max(2, 2) both give the first argument.
  return Value(b < a ? b : a);
}

Value Max(Engine& engine, Object*, const Args& args) {
  if (args.empty()) return Value(-std::numeric_limits<double>::infinity());
  const double a = engine.ToNumber(args[0]);
  const double b = args.size() >= 2 ? engine.ToNumber(args[1]) : std::nan("");
  if (std::isnan(a) || std::isnan(b)) return Value(std::nan(""));
  return Value(b > a ? b : a);
}

// From the movie's own generator, so a run repeats exactly.
Value Random(Engine& engine, Object*, const Args&) {
  // The same bound is passed to the generator and used as the divisor, so a draw of 0x3FFFFFFF
  // scales to just under 0.5.
  constexpr std::uint32_t kSteps = 0x7FFFFFFFu;
  return Value(static_cast<double>(engine.NextRandom(kSteps)) / kSteps);
}

}  // namespace

void InstallMathObject(Engine& engine) {
  Object* math = engine.NewObject();
  DefineMethods(engine, math,
                {{"abs", Unary<Abs>, 200, 0},
                 {"min", Min, 200, 1},
                 {"max", Max, 200, 2},
                 {"sin", Unary<Sin>, 200, 3},
                 {"cos", Unary<Cos>, 200, 4},
                 {"atan2", Atan2, 200, 5},
                 {"tan", Unary<Tan>, 200, 6},
                 {"exp", Unary<Exp>, 200, 7},
                 {"log", Unary<Log>, 200, 8},
                 {"sqrt", Unary<Sqrt>, 200, 9},
                 {"round", Unary<Round>, 200, 10},
                 {"random", Random, 200, 11},
                 {"floor", Unary<Floor>, 200, 12},
                 {"ceil", Unary<Ceil>, 200, 13},
                 {"atan", Unary<Atan>, 200, 14},
                 {"asin", Unary<Asin>, 200, 15},
                 {"acos", Unary<Acos>, 200, 16},
                 {"pow", Pow, 200, 17}});
  // The constants are hidden from enumeration, cannot be deleted and cannot be overwritten by
  // scripts.
  const std::uint16_t constant = kDontEnum | kDontDelete | kReadOnly;
  engine.Define(math, "E", Value(std::numbers::e), constant);
  engine.Define(math, "LN10", Value(std::numbers::ln10), constant);
  engine.Define(math, "LN2", Value(std::numbers::ln2), constant);
  engine.Define(math, "LOG10E", Value(std::numbers::log10e), constant);
  engine.Define(math, "LOG2E", Value(std::numbers::log2e), constant);
  engine.Define(math, "PI", Value(std::numbers::pi), constant);
  // Derived as the reciprocal of the square root of two, about 0.7071.
  engine.Define(math, "SQRT1_2", Value(1 / std::numbers::sqrt2), constant);
  engine.Define(math, "SQRT2", Value(std::numbers::sqrt2), constant);
  // Math is installed as a plain global object, not a class, and is itself hidden from enumeration
  // of the global object.
  engine.Define(engine.global(), "Math", Value(math), kDontEnum);
}

}  // namespace gleam::avm1

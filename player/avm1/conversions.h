#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "player/avm1/value.h"
#include "player/avm1/version_rules.h"

namespace gleam::avm1 {

class Engine;

// Flash's number-to-string form: up to 15 significant digits, exponent form outside
// 1e-5 .. 1e15 ("1e+21", "1.5e-7"), "NaN", "Infinity", "-Infinity", and 0 for -0.
std::u16string NumberToString(double number);
// The same in another radix (2..36), as Number.prototype.toString(radix) gives it.
std::u16string NumberToStringRadix(double number, int radix);
// String to number as ToNumber reads it for the version (NaN when it is not a number).
double StringToNumber(std::u16string_view text, const VersionRules& rules);
// ECMA ToInt32 (wrapping modulo 2^32); NaN and infinities give 0.
std::int32_t DoubleToInt32(double number);

// Orders two strings as Flash does, by Unicode code point (a surrogate pair counts as the
// character it encodes, so it sorts above U+FFFF): negative, zero or positive.
int CompareByCodePoint(std::u16string_view a, std::u16string_view b);

// Operators whose result depends on conversions.
bool StrictEquals(const Value& a, const Value& b);
bool LooseEquals(Engine& engine, const Value& a, const Value& b);  // ActionEquals2
// ActionLess2: true, false, or undefined when a NaN is involved.
Value LessThan(Engine& engine, const Value& a, const Value& b);
Value Add(Engine& engine, const Value& a, const Value& b);  // ActionAdd2

}  // namespace gleam::avm1

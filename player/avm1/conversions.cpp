/*
 * Converts values between the engine's types and builds the operators on those conversions: number
 * to text in decimal or another radix, text to number, wrapping to 32-bit integers, strict and
 * loose equality, less-than and addition. Most choices follow the VersionRules of the loaded
 * movie, so flags such as number_prefix, hex_strings, undefined_is_nan and undefined_is_text
 * decide how blank text, hex, undefined and the like convert. Objects turn into primitives through
 * ToPrimitive, which calls valueOf and keeps whatever it returns, and the operators work on
 * ToNumber and ToString of those results. Display objects convert to text as their target path
 * rather than through toString.
 */
#include "player/avm1/conversions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "player/avm1/engine.h"

namespace gleam::avm1 {
namespace {

bool IsSpace(char16_t c) {
  // Only these six ASCII characters count as leading whitespace; other Unicode spaces are not
  // skipped.
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

// Reads "[sign]digits[.digits][e[sign]digits]" covering the whole text; NaN otherwise. With
// `prefix`, reads the longest such start and gives 0 when there is none.
double ParseDecimal(std::u16string_view t, bool prefix) {
  // Only characters that pass the checks below are copied, so strtod sees exactly the validated
  // ASCII text; in prefix mode "12px" reads 12 and "px" reads 0.
  std::string ascii;
  ascii.reserve(t.size());
  std::size_t i = 0;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ascii.push_back(static_cast<char>(t[i++]));
  bool digits = false;
  while (i < t.size() && t[i] >= u'0' && t[i] <= u'9')
    ascii.push_back(static_cast<char>(t[i++])), digits = true;
  if (i < t.size() && t[i] == u'.') {
    ascii.push_back('.');
    ++i;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9')
      ascii.push_back(static_cast<char>(t[i++])), digits = true;
  }
  // A lone sign or dot has no digits: "-" and "." give NaN, or 0 in prefix mode.
  if (!digits) return prefix ? 0.0 : std::nan("");
  if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
    std::size_t j = i + 1;
    std::string exp = "e";
    if (j < t.size() && (t[j] == u'+' || t[j] == u'-')) exp.push_back(static_cast<char>(t[j++]));
    bool exp_digits = false;
    while (j < t.size() && t[j] >= u'0' && t[j] <= u'9')
      exp.push_back(static_cast<char>(t[j++])), exp_digits = true;
    // An e without exponent digits makes a whole-text parse NaN, while prefix mode stops before
    // it, so "5e" reads 5.
    if (exp_digits) {
      ascii += exp;
      i = j;
    } else if (!prefix) {
      return std::nan("");
    }
  }
  if (i != t.size() && !prefix) return std::nan("");
  return std::strtod(ascii.c_str(), nullptr);
}

}  // namespace

std::u16string NumberToString(double n) {
  if (std::isnan(n)) return u"NaN";
  if (std::isinf(n)) return n > 0 ? u"Infinity" : u"-Infinity";
  if (n == 0) return u"0";
  // Integers below 1e15 print as plain digits, so 123456789012345 stays whole while 1e15 takes the
  // %g path and prints as "1e+15".
  if (std::fabs(n) < 9007199254740992.0 && n == std::trunc(n) && std::fabs(n) < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", n);
    return AsciiToUtf16(buf);
  }
  char buf[40];
  // Fifteen significant digits: 0.1 prints as "0.1", and 1.5e-7 first comes out as "1.5e-07"
  // before the zero padding is removed below.
  std::snprintf(buf, sizeof buf, "%.15g", n);
  // %g writes the exponent with at least two digits; Flash writes it without padding.
  std::string s = buf;
  const auto e = s.find('e');
  if (e != std::string::npos) {
    std::string mantissa = s.substr(0, e);
    const char sign = s[e + 1];
    std::string digits = s.substr(e + 2);
    while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
    s = mantissa + "e" + sign + digits;
  }
  return AsciiToUtf16(s);
}

std::u16string NumberToStringRadix(double n, int radix) {
  // Radix 10 and radices outside 2-36 fall back to the decimal text, fractions included.
  if (radix == 10 || radix < 2 || radix > 36) return NumberToString(n);
  if (std::isnan(n)) return u"NaN";
  if (std::isinf(n)) return n > 0 ? u"Infinity" : u"-Infinity";
  // Flash converts to a 32-bit integer first.
  std::int64_t v = DoubleToInt32(n);
  // So 255.9 in radix 16 gives "ff", -255 gives "-ff" and 2^32 + 1 gives "1"; holding the value in
  // 64 bits lets -2147483648 be negated without overflow.
  const bool negative = v < 0;
  std::uint64_t u = static_cast<std::uint64_t>(negative ? -v : v);
  std::u16string out;
  // A do-while, so zero still writes one digit, "0".
  do {
    const int d = static_cast<int>(u % static_cast<unsigned>(radix));
    out.insert(out.begin(), static_cast<char16_t>(d < 10 ? u'0' + d : u'a' + d - 10));
    u /= static_cast<unsigned>(radix);
  } while (u != 0);
  if (negative) out.insert(out.begin(), u'-');
  return out;
}

double StringToNumber(std::u16string_view t, const VersionRules& rules) {
  std::size_t i = 0;
  while (i < t.size() && IsSpace(t[i])) ++i;
  t.remove_prefix(i);
  // Blank text gives 0 under number_prefix rules and NaN otherwise.
  if (t.empty()) return rules.number_prefix ? 0.0 : std::nan("");
  if (rules.hex_strings) {
    std::size_t j = 0;
    bool negative = false;
    if (t[0] == u'-' || t[0] == u'+') negative = t[0] == u'-', j = 1;
    // Hex digits accumulate in 32 bits and are read as signed, so "0xFFFFFFFF" gives -1 and
    // "-0x10" gives -16; any other character makes it NaN.
    if (t.size() > j + 1 && t[j] == u'0' && (t[j + 1] == u'x' || t[j + 1] == u'X')) {
      std::uint32_t v = 0;
      // A bare "0x" has no digits and is NaN.
      if (t.size() == j + 2) return std::nan("");
      for (std::size_t k = j + 2; k < t.size(); ++k) {
        const char16_t c = t[k];
        int d;
        if (c >= u'0' && c <= u'9')
          d = c - u'0';
        else if (c >= u'a' && c <= u'f')
          d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
          d = c - u'A' + 10;
        else
          return std::nan("");
        v = v * 16 + static_cast<std::uint32_t>(d);
      }
      const double r = static_cast<std::int32_t>(v);
      return negative ? -r : r;
    }
    // A leading zero followed by octal digits only reads as a 32-bit octal integer, unless
    // whitespace came first.
    if (i == 0 && t.size() > j + 1 && t[j] == u'0') {
      // For example "012" gives 10, while "018" is not all octal and falls through to decimal as
      // 18, and " 012" reads 12.
      bool octal = true;
      for (std::size_t k = j + 1; k < t.size() && octal; ++k) octal = t[k] >= u'0' && t[k] <= u'7';
      if (octal) {
        std::uint32_t v = 0;
        for (std::size_t k = j + 1; k < t.size(); ++k) v = v * 8 + static_cast<std::uint32_t>(t[k] - u'0');
        const double r = static_cast<std::int32_t>(v);
        return negative ? -r : r;
      }
    }
  }
  // Without hex_strings, or when neither special form matched, the text is parsed as decimal.
  return ParseDecimal(t, rules.number_prefix);
}

std::int32_t DoubleToInt32(double n) {
  // NaN and infinities give 0, in-range values truncate toward zero, and others wrap modulo 2^32:
  // 4294967295 gives -1 and -2147483649 gives 2147483647.
  if (!std::isfinite(n)) return 0;
  if (n >= -2147483648.0 && n <= 2147483647.0) return static_cast<std::int32_t>(n);
  double m = std::fmod(std::trunc(n), 4294967296.0);
  if (m < 0) m += 4294967296.0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(m));
}

bool StrictEquals(const Value& a, const Value& b) {
  // Values of different types are never strictly equal, so 1 === "1" is false.
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case ValueType::kUndefined:
    case ValueType::kNull: return true;
    case ValueType::kBoolean: return a.boolean() == b.boolean();
    // Flash finds NaN strictly equal to NaN.
    case ValueType::kNumber:
      return a.number() == b.number() || (std::isnan(a.number()) && std::isnan(b.number()));
    // Strings compare by pointer first and then by text, so equal text in separate String objects
    // still matches.
    case ValueType::kString: return a.string() == b.string() || a.string()->text() == b.string()->text();
    case ValueType::kObject: return a.object() == b.object();
  }
  return false;
}

bool LooseEquals(Engine& engine, const Value& a, const Value& b) {
  // Under objects_equal_by_value two distinct objects compare by their valueOf results; if both
  // results are objects, they must be the same object.
  if (a.IsObject() && b.IsObject() && a.object() != b.object() && engine.rules().objects_equal_by_value) {
    const Value pa = engine.ToPrimitive(a);
    const Value pb = engine.ToPrimitive(b);
    if (pa.IsObject() && pb.IsObject()) return pa.object() == pb.object();
    return LooseEquals(engine, pa, pb);
  }
  if (a.type() == b.type()) return StrictEquals(a, b);
  // undefined and null equal each other, and after the object checks below a nullish value equals
  // nothing else.
  if (a.IsNullish() && b.IsNullish()) return true;
  // An object equals undefined and null when its valueOf gives one of them (as for an
  // object without valueOf, like _global).
  if (a.IsObject() && b.IsNullish()) return engine.ToPrimitive(a).IsNullish();
  if (b.IsObject() && a.IsNullish()) return engine.ToPrimitive(b).IsNullish();
  if (a.IsNullish() || b.IsNullish()) return false;
  if (a.IsNumber() && b.IsString()) return a.number() == engine.ToNumber(b);
  if (a.IsString() && b.IsNumber()) return engine.ToNumber(a) == b.number();
  // Booleans become 1 or 0 and are compared again, so true == "1" holds; this comes before the
  // object cases, so an object against true is compared with 1.
  if (a.IsBoolean()) return LooseEquals(engine, Value(a.boolean() ? 1.0 : 0.0), b);
  if (b.IsBoolean()) return LooseEquals(engine, a, Value(b.boolean() ? 1.0 : 0.0));
  // An object against a number or string compares by its valueOf result, and is unequal when that
  // is still an object.
  if (a.IsObject() && (b.IsNumber() || b.IsString())) {
    const Value p = engine.ToPrimitive(a);
    if (p.IsObject()) return false;
    return LooseEquals(engine, p, b);
  }
  if (b.IsObject() && (a.IsNumber() || a.IsString())) {
    const Value p = engine.ToPrimitive(b);
    if (p.IsObject()) return false;
    return LooseEquals(engine, a, p);
  }
  return false;
}

namespace {

// The code point at `i`, advancing `i` past it.
std::uint32_t NextCodePoint(std::u16string_view text, std::size_t& i) {
  const std::uint32_t unit = text[i++];
  // A high surrogate followed by a low one joins into one code point, so D83D DE00 gives 0x1F600;
  // an unpaired surrogate stands for itself.
  if (unit >= 0xD800 && unit < 0xDC00 && i < text.size() && text[i] >= 0xDC00 && text[i] < 0xE000)
    return 0x10000 + ((unit - 0xD800) << 10) + (text[i++] - 0xDC00u);
  return unit;
}

}  // namespace

int CompareByCodePoint(std::u16string_view a, std::u16string_view b) {
  std::size_t i = 0, j = 0;
  // Code points rather than UTF-16 units decide the order, so a character above U+FFFF sorts after
  // U+FFFF, which comparing units would reverse; a proper prefix sorts first.
  while (i < a.size() && j < b.size()) {
    const std::uint32_t x = NextCodePoint(a, i);
    const std::uint32_t y = NextCodePoint(b, j);
    if (x != y) return x < y ? -1 : 1;
  }
  if (i < a.size()) return 1;
  return j < b.size() ? -1 : 0;
}

Value LessThan(Engine& engine, const Value& a, const Value& b) {
  const Value pa = engine.ToPrimitive(a);
  const Value pb = engine.ToPrimitive(b);
  if (pa.IsString() && pb.IsString())
    return Value(CompareByCodePoint(pa.string()->text(), pb.string()->text()) < 0);
  const double x = engine.ToNumber(pa);
  const double y = engine.ToNumber(pb);
  // Two strings compare by code point and anything else by number; when either number is NaN the
  // result is undefined, not false.
  if (std::isnan(x) || std::isnan(y)) return Value();
  return Value(x < y);
}

Value Add(Engine& engine, const Value& a, const Value& b) {
  const auto primitive = [&engine](const Value& v) {
    // From SWF 6, an object that prefers a string primitive enters the sum through its toString
    // rather than valueOf.
    if (engine.swf_version() >= 6 && v.IsObject() && v.object()->PrefersStringPrimitive())
      return engine.CallMethod(v.object(), engine.atoms.to_string, Args());
    return engine.ToPrimitive(v);
  };
  const Value pa = primitive(a);
  const Value pb = primitive(b);
  if (pa.IsString() || pb.IsString()) {
    // An operand whose valueOf gave an object joins the text by its own toString.
    String* sa = engine.ToString(pa.IsObject() ? a : pa);
    String* sb = engine.ToString(pb.IsObject() ? b : pb);
    // When one text is empty the other String is returned as it is, without building a new one.
    if (sa->size() == 0) return Value(sb);
    if (sb->size() == 0) return Value(sa);
    std::u16string r;
    r.reserve(sa->size() + sb->size());
    r += sa->text();
    r += sb->text();
    return Value(engine.NewString(std::move(r)));
  }
  // With no string on either side the sum is numeric, so true + 1 gives 2, and undefined + 1
  // follows undefined_is_nan.
  return Value(engine.ToNumber(pa) + engine.ToNumber(pb));
}

// --- Engine conversions ------------------------------------------------------------------

double Engine::ToNumber(const Value& v) {
  switch (v.type()) {
    case ValueType::kUndefined:
    // undefined and null read as NaN or 0, depending on undefined_is_nan.
    case ValueType::kNull: return rules_.undefined_is_nan ? std::nan("") : 0.0;
    case ValueType::kBoolean: return v.boolean() ? 1.0 : 0.0;
    case ValueType::kNumber: return v.number();
    case ValueType::kString: return StringToNumber(v.string()->text(), rules_);
    case ValueType::kObject: {
      const Value p = ToPrimitive(v);
      // SWF 4 reads such an object by its text, like any string it cannot read (as 0).
      if (p.IsObject())
        return rules_.number_prefix ? StringToNumber(ToString(v)->text(), rules_) : std::nan("");
      return ToNumber(p);
    }
  }
  return std::nan("");
}

String* Engine::ToString(const Value& v) {
  switch (v.type()) {
    // undefined prints as "undefined" or as an empty string, depending on undefined_is_text.
    case ValueType::kUndefined: return rules_.undefined_is_text ? atoms.undefined : atoms.empty;
    case ValueType::kNull: return atoms.null_;
    case ValueType::kBoolean:
      // Before SWF 5 booleans print as "1" and "0".
      if (rules_.swf_version < 5) return heap_.Intern(v.boolean() ? u"1" : u"0");
      return v.boolean() ? atoms.true_ : atoms.false_;
    case ValueType::kNumber: {
      const double n = v.number();
      // Whole numbers 0 to 9 take an interned one-character string; every other number gets a new
      // String from NumberToString.
      if (n >= 0 && n < 10 && n == std::trunc(n))
        return heap_.Intern(std::u16string(1, static_cast<char16_t>(u'0' + static_cast<int>(n))));
      return heap_.NewString(NumberToString(n));
    }
    case ValueType::kString: return v.string();
    case ValueType::kObject: {
      Object* o = v.object();
      // A display object converts to its target path, whatever its toString says.
      if (o->IsDisplayObject()) return heap_.NewString(display_.TargetPath(o));
      const Value r = CallMethod(o, atoms.to_string, Args());
      // A toString that gives anything but a string leaves the object's type name.
      if (r.IsString()) return r.string();
      return heap_.Intern(o->AsFunction() ? u"[type Function]" : u"[type Object]");
    }
  }
  return atoms.empty;
}

bool Engine::ToBoolean(const Value& v) {
  switch (v.type()) {
    case ValueType::kUndefined:
    case ValueType::kNull: return false;
    case ValueType::kBoolean: return v.boolean();
    case ValueType::kNumber: return v.number() != 0 && !std::isnan(v.number());
    case ValueType::kString: {
      if (rules_.string_truth_by_length) return v.string()->size() != 0;
      const double n = StringToNumber(v.string()->text(), rules_);
      return n != 0 && !std::isnan(n);
    }
    case ValueType::kObject: return true;
  }
  return false;
}

std::int32_t Engine::ToInt32(const Value& v) {
  return DoubleToInt32(ToNumber(v));
}

Value Engine::ToPrimitive(const Value& v, bool prefer_string) {
  if (!v.IsObject()) return v;
  Object* o = v.object();
  // With prefer_string the object goes through ToString, so a display object gives its target
  // path.
  if (prefer_string) return Value(ToString(v));
  // valueOf's result stands even when it is an object (as for a clip): Flash does not fall
  // back to toString, so such a value adds and compares as NaN.
  return CallMethod(o, atoms.value_of, Args());
}

Object* Engine::ToObject(const Value& v) {
  switch (v.type()) {
    case ValueType::kUndefined:
    case ValueType::kNull: return nullptr;
    case ValueType::kObject: return v.object();
    default: break;
  }
  // The box takes the prototype of whatever the global Boolean, Number or String holds at this
  // moment, and object_prototype_ when that lookup finds none.
  const char* ctor_name = v.IsBoolean() ? "Boolean" : v.IsNumber() ? "Number" : "String";
  const Value ctor = GetMember(global_, Intern(ctor_name));
  Object* proto = nullptr;
  if (Object* c = ctor.AsObjectOrNull()) proto = GetMember(c, atoms.prototype).AsObjectOrNull();
  Object* box = heap_.Make<Object>(proto ? proto : object_prototype_);
  box->set_primitive(v);
  // String boxes also get a length property equal to the string's size.
  if (v.IsString()) Define(box, atoms.length, Value(static_cast<double>(v.string()->size())), kBuiltIn);
  return box;
}

String* Engine::TypeOf(const Value& v) {
  switch (v.type()) {
    case ValueType::kUndefined: return atoms.undefined;
    case ValueType::kNull: return atoms.null_;
    case ValueType::kBoolean: return atoms.boolean;
    case ValueType::kNumber: return atoms.number;
    case ValueType::kString: return atoms.string;
    // Objects name their own kind, so a clip of kind kMovieClip gives "movieclip" and other clips
    // "object".
    case ValueType::kObject: return Intern(v.object()->TypeOf());
  }
  return atoms.undefined;
}

}  // namespace gleam::avm1

/*
 * Converts between representations of script values. Numeric picks the compact int form for whole
 * 32-bit numbers, and two transcoders move text between UTF-8 and the VM's UTF-16 without
 * rejecting malformed input. Number formatting follows the ECMAScript layout in base 10, with a
 * plain digit expansion for other radices, and StringToNumber does the reverse parse.
 * DoubleToInt32 wraps modulo 2^32. The functions share no state: NumberToRadix defers to
 * NumberToString for base 10 and non-finite values, and StringToNumber uses IsSpace for trimming.
 */
#include "player/avm2/value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "player/avm2/object.h"

namespace gleam::avm2 {

// The range test comes first because casting an out-of-range double to int32 is undefined
// behaviour; NaN fails both comparisons and becomes a Number. For example, 3.0 gives Int(3), while
// 3.5 casts to 3, which differs from 3.5, so it stays a Number. -0.0 casts to 0 but has its sign
// bit set, so it also stays a Number and keeps its sign.
Value Value::Numeric(double d) {
  if (d >= -2147483648.0 && d <= 2147483647.0) {
    const auto i = static_cast<std::int32_t>(d);
    if (i == d && !(i == 0 && std::signbit(d))) return Int(i);
  }
  return Number(d);
}

void TraceValue(Tracer& tracer, const Value& value) {
  tracer.Mark(value.cell());
}

// Each invalid lead byte, truncated sequence or bad continuation byte is emitted as a single code
// unit equal to that byte's value. Decoding then advances by one byte, so the following bytes are
// decoded afresh.
std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::uint32_t code = 0xFFFD;
    int length = 1;
    if (byte < 0x80) {
      code = byte;
    } else if ((byte & 0xE0) == 0xC0) {
      length = 2;
      code = byte & 0x1F;
    } else if ((byte & 0xF0) == 0xE0) {
      length = 3;
      code = byte & 0x0F;
    } else if ((byte & 0xF8) == 0xF0) {
      length = 4;
      code = byte & 0x07;
    } else {
      out.push_back(byte);  // a lone continuation byte reads as its own code unit
      ++i;
      continue;
    }
    // A sequence cut off by the end of the text is not decoded. For example, with E2 82 as the
    // last two bytes, E2 is pushed as is and then 82 takes the lone-continuation path.
    if (i + length > text.size()) {
      out.push_back(byte);
      ++i;
      continue;
    }
    bool good = true;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) good = false;
      // Bits are gathered even when a continuation byte is bad; in that case the result is thrown
      // away below.
      code = (code << 6) | (next & 0x3F);
    }
    if (!good) {
      out.push_back(byte);
      ++i;
      continue;
    }
    i += length;
    // A code point above the BMP becomes a surrogate pair. For U+1F600, subtracting 0x10000 leaves
    // 0xF600; the high unit is 0xD800+0x3D = 0xD83D and the low unit is 0xDC00+0x200 = 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
  }
  return out;
}

// A high surrogate followed by a low surrogate is joined into one code point. A surrogate without
// a partner is encoded on its own as a three-byte sequence.
std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t code = text[i];
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The ++i consumes the low unit.
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

namespace {

// Widens each byte into one code unit. Callers pass only the ASCII text built by the number
// formatters.
std::u16string Ascii(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

// The characters StringToNumber trims from both ends: ASCII whitespace, no-break space, byte order
// mark, the line and paragraph separators, U+2000 to U+200B, and a few other space characters.
bool IsSpace(char16_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0xA0 ||
         c == 0xFEFF || c == 0x2028 || c == 0x2029 || (c >= 0x2000 && c <= 0x200B) || c == 0x3000 ||
         c == 0x1680 || c == 0x202F || c == 0x205F;
}

}  // namespace

// to_chars in scientific form with no precision gives the shortest digits that round-trip. The
// code splits them into k digits and n, the position of the decimal point relative to those
// digits, then picks a layout. For 123 ("1.23e+02"), k=3 and n=3, giving "123". For 1.5, k=2 and
// n=1, giving "1.5". For 0.001 ("1e-03"), n=-2, giving "0.001". For 1e21, n=22, giving "1e+21".
std::u16string NumberToString(double value) {
  if (std::isnan(value)) return u"NaN";
  // This test catches -0 too, so both zeros print as "0".
  if (value == 0) return u"0";
  if (std::isinf(value)) return value > 0 ? u"Infinity" : u"-Infinity";
  std::string sign;
  if (value < 0) {
    sign = "-";
    value = -value;
  }
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string text(buffer, result.ptr);
  const std::size_t e = text.find('e');
  std::string digits = text.substr(0, e);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  // atoi reads the sign and leading zeros of an exponent such as "-03".
  const int exponent = std::atoi(text.c_str() + e + 1);
  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;
  std::string out;
  if (k <= n && n <= 21) {
    out = digits + std::string(n - k, '0');
  } else if (0 < n && n <= 21) {
    out = digits.substr(0, n) + "." + digits.substr(n);
  } else if (-6 < n && n <= 0) {
    out = "0." + std::string(-n, '0') + digits;
  } else {
    out = digits.substr(0, 1);
    if (k > 1) out += "." + digits.substr(1);
    out += (n - 1 >= 0 ? "e+" : "e-") + std::to_string(std::abs(n - 1));
  }
  return Ascii(sign + out);
}

// The integer part is built by repeated fmod and floor, capped at 1100 digits. The fraction gets
// at most 20 digits, by repeated multiplication. Digits index kDigits, so radix must lie in 2..36.
// For example, 255 in radix 16: 255 mod 16 = 15 gives 'f', then 15 gives 'f', so the result is
// "ff". 0.5 in radix 2 gives "0.1".
std::u16string NumberToRadix(double value, int radix) {
  if (radix == 10 || std::isnan(value) || std::isinf(value)) return NumberToString(value);
  const bool negative = value < 0;
  value = std::fabs(value);
  double whole = std::floor(value);
  double fraction = value - whole;
  std::string digits;
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  if (whole == 0) digits = "0";
  while (whole >= 1 && digits.size() < 1100) {
    const double rest = std::fmod(whole, radix);
    digits.insert(digits.begin(), kDigits[static_cast<int>(rest)]);
    whole = std::floor(whole / radix);
  }
  if (fraction > 0) {
    digits += '.';
    for (int i = 0; i < 20 && fraction > 0; ++i) {
      fraction *= radix;
      const int digit = static_cast<int>(fraction);
      digits += kDigits[digit];
      fraction -= digit;
    }
  }
  return Ascii((negative ? "-" : "") + digits);
}

// Any non-ASCII character left after trimming makes the result NaN. A leading sign applies to
// "Infinity", to hexadecimal and to decimal forms, so "-0x10" gives -16. "0x" alone is too short
// for the hex branch; it fails the decimal check at the 'x' and gives NaN.
double StringToNumber(const std::u16string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  if (begin == end) return 0.0;
  std::string ascii;
  for (std::size_t i = begin; i < end; ++i) {
    if (text[i] > 0x7F) return std::nan("");
    ascii.push_back(static_cast<char>(text[i]));
  }
  std::size_t pos = 0;
  bool negative = false;
  if (ascii[0] == '+' || ascii[0] == '-') {
    negative = ascii[0] == '-';
    pos = 1;
  }
  const std::string body = ascii.substr(pos);
  if (body == "Infinity") return negative ? -INFINITY : INFINITY;
  if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
    double result = 0;
    for (std::size_t i = 2; i < body.size(); ++i) {
      const char c = body[i];
      int digit;
      if (c >= '0' && c <= '9')
        digit = c - '0';
      else if (c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        digit = c - 'A' + 10;
      else
        return std::nan("");
      result = result * 16 + digit;
    }
    return negative ? -result : result;
  }
  // Decimal literal: digits [. digits] [e [sign] digits], at least one digit in the mantissa.
  std::size_t i = 0;
  int mantissa_digits = 0;
  while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i, ++mantissa_digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i, ++mantissa_digits;
  }
  if (mantissa_digits == 0) return std::nan("");
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    int exponent_digits = 0;
    while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i, ++exponent_digits;
    if (exponent_digits == 0) return std::nan("");
  }
  if (i != body.size()) return std::nan("");
  const double result = std::strtod(body.c_str(), nullptr);
  return negative ? -result : result;
}

// NaN and the infinities give 0, and in-range values are truncated. Larger values are truncated,
// reduced modulo 2^32 into [0, 2^32) and reread as signed. For example, 3000000000 becomes
// -1294967296, and -3000000000 becomes 1294967296.
std::int32_t DoubleToInt32(double value) {
  if (!std::isfinite(value)) return 0;
  if (value >= -2147483648.0 && value <= 2147483647.0) return static_cast<std::int32_t>(value);
  double m = std::fmod(std::trunc(value), 4294967296.0);
  if (m < 0) m += 4294967296.0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(m));
}

}  // namespace gleam::avm2

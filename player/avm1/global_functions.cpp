// The global functions and constants of _global.
#include <cmath>
#include <limits>

#include "player/avm1/conversions.h"
#include "player/avm1/core_library.h"
#include "player/avm1/native_class.h"

namespace gleam::avm1 {
namespace {

// Digit value in any radix up to 36; anything else gives 99, which is at least every radix, so the
// callers' `< radix`, `< 10` and `< 16` tests reject it.
int DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  return 99;
}

// Only these four characters count as leading white space; any other, such as form feed, stops the
// skip.
bool IsSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

Value ParseInt(Engine& engine, Object*, const Args& args) {
  const std::u16string text = engine.ToText(args[0]);
  // An absent or undefined radix becomes 0, meaning the radix is chosen from the text below.
  int radix = args.size() > 1 && !args[1].IsUndefined() ? engine.ToInt32(args[1]) : 0;
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  // At most one sign is consumed; negative records whether it was a minus.
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  if (radix == 0) {
    radix = 10;
    // A 0x or 0X prefix picks hex and is skipped: parseInt("0x1F") gives 31.
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
      radix = 16;
      i += 2;
    } else if (i + 1 < text.size() && text[i] == u'0') {
      // A leading zero reads as octal when every digit is octal.
      bool octal = true;
      // Scans the run of decimal digits; any 8 or 9 in it keeps radix 10, so "017" gives 15 but
      // "018" gives 18.
      for (std::size_t k = i; k < text.size() && DigitValue(text[k]) < 10; ++k)
        octal = octal && text[k] <= u'7';
      if (octal) radix = 8;
    }
  } else if (radix == 16 && i + 1 < text.size() && text[i] == u'0' &&
             (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    // An explicit radix 16 still skips a 0x prefix; with any other radix the x ends the number, so
    // parseInt("0x1F", 10) gives 0.
    i += 2;
  }
  // Checked after prefix handling, so radix 1 or 37 gives NaN whatever the text.
  if (radix < 2 || radix > 36) return Value(std::nan(""));
  double result = 0;
  bool any = false;
  // Digits accumulate in a double until the first one invalid for the radix, and the rest is
  // ignored: parseInt("12px") gives 12.
  for (; i < text.size(); ++i) {
    const int d = DigitValue(text[i]);
    if (d >= radix) break;
    result = result * radix + d;
    any = true;
  }
  // No valid digit at all, as in "", "-" or "px", gives NaN rather than 0.
  if (!any) return Value(std::nan(""));
  // The sign is applied last, so "-0" gives negative zero.
  return Value(negative ? -result : result);
}

Value ParseFloat(Engine& engine, Object*, const Args& args) {
  const std::u16string text = engine.ToText(args[0]);
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  // The buffer holds only an optional sign, digits, at most one dot and a complete exponent, so
  // strtod reads exactly the prefix accepted here.
  std::string ascii;
  std::size_t j = i;
  if (j < text.size() && (text[j] == u'-' || text[j] == u'+')) ascii.push_back(static_cast<char>(text[j++]));
  bool digits = false, dot = false;
  for (; j < text.size(); ++j) {
    if (text[j] >= u'0' && text[j] <= u'9') {
      digits = true;
    } else if (text[j] == u'.' && !dot) {
      dot = true;
    } else {
      break;
    }
    ascii.push_back(static_cast<char>(text[j]));
  }
  // At least one digit is needed somewhere: "." or "-" gives NaN, while ".5" gives 0.5.
  if (!digits) return Value(std::nan(""));
  // The exponent is kept only when a digit follows its optional sign, so "1e" and "1e+" give 1.
  if (j < text.size() && (text[j] == u'e' || text[j] == u'E')) {
    std::string exp = "e";
    std::size_t k = j + 1;
    if (k < text.size() && (text[k] == u'-' || text[k] == u'+')) exp.push_back(static_cast<char>(text[k++]));
    bool exp_digits = false;
    for (; k < text.size() && text[k] >= u'0' && text[k] <= u'9'; ++k) {
      exp.push_back(static_cast<char>(text[k]));
      exp_digits = true;
    }
    if (exp_digits) ascii += exp;
  }
  // An exponent too large for a double gives infinity, as strtod returns HUGE_VAL on overflow.
  return Value(std::strtod(ascii.c_str(), nullptr));
}

// Without an argument Flash answers as for NaN.
Value IsNaN(Engine& engine, Object*, const Args& args) {
  return Value(args.empty() || std::isnan(engine.ToNumber(args[0])));
}
Value IsFinite(Engine& engine, Object*, const Args& args) {
  // With no argument the answer is false, as it would be for NaN.
  return Value(!args.empty() && std::isfinite(engine.ToNumber(args[0])));
}

Value Escape(Engine& engine, Object*, const Args& args) {
  const std::string utf8 = engine.ToUtf8(args[0]);
  std::string out;
  static const char kHex[] = "0123456789ABCDEF";
  // Works on UTF-8 bytes, so every byte that is not an ASCII letter or digit becomes its own %XX:
  // a space gives %20, and a two-byte character two escapes.
  for (unsigned char c : utf8) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // High nibble, then low nibble, in upper-case hex.
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return Value(engine.NewStringUtf8(out));
}

Value Unescape(Engine& engine, Object*, const Args& args) {
  const std::string utf8 = engine.ToUtf8(args[0]);
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // A % is decoded only when two hex digits follow it; otherwise it is copied as is, so "%4"
    // stays "%4".
    if (utf8[i] == '%' && i + 2 < utf8.size() + 0 && DigitValue(static_cast<char16_t>(utf8[i + 1])) < 16 &&
        DigitValue(static_cast<char16_t>(utf8[i + 2])) < 16) {
      // Decoded bytes join the byte buffer, so consecutive escapes of one multibyte sequence
      // rebuild a single character when the buffer is read as UTF-8.
      out.push_back(static_cast<char>(DigitValue(static_cast<char16_t>(utf8[i + 1])) * 16 +
                                      DigitValue(static_cast<char16_t>(utf8[i + 2]))));
      // Skips the two hex digits just consumed.
      i += 2;
    } else if (utf8[i] == '+') {
      // A plus decodes to a space, though escape itself never writes one (it writes %2B).
      out.push_back(' ');
    } else {
      out.push_back(utf8[i]);
    }
  }
  return Value(engine.NewStringUtf8(out));
}

Value GetTimer(Engine& engine, Object*, const Args&) {
  // Whole milliseconds: the host's movie time is floored, so 12.9 reads as 12.
  return Value(std::floor(engine.host().MovieTimeMs()));
}

Value Trace(Engine& engine, Object*, const Args& args) {
  engine.TraceValue(args[0]);
  return Value();
}

// setInterval(function, ms, args...) or setInterval(object, "method", ms, args...).
Value StartTimer(Engine& engine, const Args& args, bool repeat) {
  // Fewer than two arguments, or a primitive first argument, start nothing and give undefined.
  if (args.size() < 2) return Value();
  Object* first = args[0].AsObjectOrNull();
  if (first == nullptr) return Value();
  // Function form: args[1] is the delay and everything from args[2] is passed to each call.
  if (first->AsFunction() != nullptr) {
    std::vector<Value> rest(args.begin() + 2, args.end());
    return Value(engine.AddTimer(args[0], nullptr, engine.ToNumber(args[1]), std::move(rest), repeat));
  }
  // Object form: the method name shifts the delay to args[2] and the extra arguments to args[3];
  // the name is interned as a property key.
  if (args.size() < 3) return Value();
  std::vector<Value> rest(args.begin() + 3, args.end());
  return Value(engine.AddTimer(args[0], engine.heap().Intern(engine.ToString(args[1])),
                               engine.ToNumber(args[2]), std::move(rest), repeat));
}

Value SetInterval(Engine& engine, Object*, const Args& args) {
  return StartTimer(engine, args, true);
}
Value SetTimeout(Engine& engine, Object*, const Args& args) {
  return StartTimer(engine, args, false);
}
Value ClearTimer(Engine& engine, Object*, const Args& args) {
  // clearInterval and clearTimeout both come here, so either hands its integer to the same
  // RemoveTimer, whichever function started the timer.
  engine.RemoveTimer(engine.ToInt32(args[0]));
  return Value();
}

Value GetVersion(Engine& engine, Object*, const Args&) {
  return Value(engine.Intern(kPlayerVersion));
}

Value TargetPath(Engine& engine, Object*, const Args& args) {
  Object* o = args[0].AsObjectOrNull();
  // Only display objects have a target path; anything else gives undefined.
  if (o == nullptr || !o->IsDisplayObject()) return Value();
  return Value(engine.NewString(engine.display().TargetPath(o)));
}

Value FsCommand(Engine& engine, Object*, const Args& args) {
  // Both values go to the host as UTF-8; a missing argument is read as undefined before
  // conversion.
  engine.host().FsCommand(engine.ToUtf8(args[0]), engine.ToUtf8(args[1]));
  return Value();
}

// ASSetPropFlags(object, names, set, clear): names is null (every property), a
// comma-separated string or an array of names.
Value AsSetPropFlags(Engine& engine, Object*, const Args& args) {
  Object* o = args[0].AsObjectOrNull();
  if (o == nullptr) return Value();
  // Both flag words are cut to 16 bits; clear is 0 when absent, while a missing set is read as
  // undefined and converted by ToInt32.
  const auto set = static_cast<std::uint16_t>(engine.ToInt32(args[2]));
  const auto clear = static_cast<std::uint16_t>(args.size() > 3 ? engine.ToInt32(args[3]) : 0);
  // Clear applies before set, so a bit in both ends up on: flags 110, set 001, clear 011 give 101.
  auto apply = [&](Property& p) { p.flags = static_cast<std::uint16_t>((p.flags & ~clear) | set); };
  std::vector<String*> keys;
  bool all = false;
  // Only null selects every property; undefined is not an object, so it is split as text like any
  // other primitive.
  if (args[1].IsNull()) {
    all = true;
  } else if (Object* list = args[1].AsObjectOrNull()) {
    const double n = engine.ToNumber(engine.GetMember(list, engine.atoms.length));
    // An array-like list is read by index up to its length, at most 65536 entries, each converted
    // to a string key.
    for (double i = 0; i < n && i < 65536; ++i)
      keys.push_back(engine.Key(engine.ToString(engine.GetMember(list, engine.ToString(Value(i))))));
  } else {
    const std::u16string text = engine.ToText(args[1]);
    std::size_t start = 0;
    // The `<=` runs one more pass after the last comma, so "a,,b" yields a, "", b and "" yields
    // one empty key; spaces are kept, so "a, b" names " b".
    while (start <= text.size()) {
      auto comma = text.find(u',', start);
      if (comma == std::u16string::npos) comma = text.size();
      keys.push_back(engine.Key(engine.NewString(text.substr(start, comma - start))));
      start = comma + 1;
    }
  }
  if (all) {
    // Each own property is updated through FindOwn on its key; the prototype link keeps its own
    // flag word, updated alongside.
    for (const Property& p : o->properties()) apply(*o->FindOwn(p.key));
    o->set_proto_flags(static_cast<std::uint16_t>((o->proto_flags() & ~clear) | set));
    return Value();
  }
  for (String* key : keys) {
    // A key equal to the proto atom updates the prototype link's flag word instead of a property.
    if (key == engine.Key(engine.atoms.proto)) {
      o->set_proto_flags(static_cast<std::uint16_t>((o->proto_flags() & ~clear) | set));
      continue;
    }
    // Names the object does not own are skipped, so inherited properties are left alone.
    if (Property* p = o->FindOwn(key)) apply(*p);
  }
  return Value();
}

Value UpdateAfterEvent(Engine&, Object*, const Args&) {
  // Returns undefined and changes nothing.
  return Value();
}

}  // namespace

void InstallGlobalFunctions(Engine& engine) {
  Object* g = engine.global();
  DefineMethods(engine, g,
                {{"parseInt", ParseInt, 200, 2},
                 {"parseFloat", ParseFloat, 200, 3},
                 {"isNaN", IsNaN, 200, 18},
                 {"isFinite", IsFinite, 200, 19},
                 {"escape", Escape, 100, 0},
                 {"unescape", Unescape, 100, 1},
                 {"getTimer", GetTimer},
                 {"trace", Trace, 100, 4},
                 {"setInterval", SetInterval, 250, 0},
                 {"clearInterval", ClearTimer, 250, 1},
                 {"getVersion", GetVersion},
                 {"targetPath", TargetPath},
                 {"fscommand", FsCommand},
                 {"ASSetPropFlags", AsSetPropFlags, 1, 0},
                 {"updateAfterEvent", UpdateAfterEvent, 9, 0}});
  // These two carry their own flags (hidden, kVersion8); the list above passes none and gets
  // DefineMethods' defaults.
  DefineMethods(engine, g, {{"setTimeout", SetTimeout}, {"clearTimeout", ClearTimer}}, kDontEnum | kVersion8);
  // NaN and Infinity are hidden values on _global, not flagged read-only or undeletable.
  engine.Define(g, "NaN", Value(std::nan("")), kDontEnum);
  engine.Define(g, "Infinity", Value(std::numeric_limits<double>::infinity()), kDontEnum);
}

}  // namespace gleam::avm1

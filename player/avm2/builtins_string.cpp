// String.
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cmath>

#include "player/avm2/builtins.h"

namespace gleam::avm2 {
namespace {

// Resolves the receiver: a string value is used as is, String.prototype itself reads as the empty
// string, and any other value is converted, so these methods also run on non-string receivers.
String* ThisString(VM& vm, const Value& self) {
  if (self.IsString()) return self.string;
  if (self.IsObject() && self.object == vm.string_class->prototype) return vm.Intern(u"");
  return vm.ToString(self);
}

Value StringCall(VM& vm, ClassObject*, Args args) {
  return args.empty() ? Value::Str(vm.Intern(u"")) : Value::Str(vm.ToString(args[0]));
}

Value Length(VM& vm, Value self, Args) {
  // Counts UTF-16 code units, so a character stored as a surrogate pair counts as 2.
  return Value::Int(static_cast<std::int32_t>(ThisString(vm, self)->size()));
}

// A Number parameter: a missing argument takes the default, undefined reads as NaN (so 0).
double Position(VM& vm, Args args, std::size_t i, double fallback) {
  if (i >= args.size()) return fallback;
  const double d = vm.ToNumber(args[i]);
  // Truncation keeps the sign and infinities: 2.7 gives 2, -1.5 gives -1, and Infinity stays
  // Infinity for Clamp to cap.
  return std::isnan(d) ? 0 : std::trunc(d);
}

// Caps a position into 0..size, so out-of-range values land on an end: Clamp(-3, 4) is 0 and
// Clamp(10, 4) is 4.
std::size_t Clamp(double d, std::size_t size) {
  if (d < 0) return 0;
  if (d > static_cast<double>(size)) return size;
  return static_cast<std::size_t>(d);
}

Value CharAt(VM& vm, Value self, Args args) {
  const std::u16string& s = ThisString(vm, self)->text();
  const double i = Position(vm, args, 0, 0);
  // A position before 0, or at or past the end, gives the empty string, as "abc".charAt(3) does.
  if (i < 0 || i >= static_cast<double>(s.size())) return Value::Str(vm.Intern(u""));
  return vm.Str(std::u16string(1, s[static_cast<std::size_t>(i)]));
}

Value CharCodeAt(VM& vm, Value self, Args args) {
  const std::u16string& s = ThisString(vm, self)->text();
  const double i = Position(vm, args, 0, 0);
  // Out of range gives NaN; in range, the single UTF-16 code unit at that position.
  if (i < 0 || i >= static_cast<double>(s.size())) return Value::Number(std::nan(""));
  return Value::Int(s[static_cast<std::size_t>(i)]);
}

Value Concat(VM& vm, Value self, Args args) {
  std::u16string s = ThisString(vm, self)->text();
  for (const Value& v : args) s += vm.ToText(v);
  return vm.Str(std::move(s));
}

Value IndexOf(VM& vm, Value self, Args args) {
  const std::u16string& s = ThisString(vm, self)->text();
  // The String parameter coerces undefined to null, which is found nowhere.
  if (!args.empty() && args[0].IsNullish()) return Value::Int(-1);
  const std::u16string needle = vm.ToText(Arg(args, 0));
  // The start is clamped, so "abc".indexOf("", 10) clamps 10 to 3 and finds the empty needle at 3.
  const std::size_t start = Clamp(Position(vm, args, 1, 0), s.size());
  const std::size_t found = s.find(needle, start);
  return Value::Int(found == std::u16string::npos ? -1 : static_cast<std::int32_t>(found));
}

Value LastIndexOf(VM& vm, Value self, Args args) {
  const std::u16string& s = ThisString(vm, self)->text();
  if (!args.empty() && args[0].IsNullish()) return Value::Int(-1);
  const std::u16string needle = vm.ToText(Arg(args, 0));
  // The default searches from the end; unlike Position, a NaN start keeps this default instead of
  // becoming 0, and the fraction is dropped only by the cast below.
  double start = 0x7FFFFFFF;
  if (args.size() > 1) {
    const double d = vm.ToNumber(args[1]);
    if (!std::isnan(d)) start = d;
  }
  // A negative start becomes 0, where only a match at index 0 is found; a start at or past the
  // length becomes npos: "abcabc".lastIndexOf("c", 4) returns 2.
  if (start < 0) start = 0;
  const std::size_t found =
      s.rfind(needle, start >= static_cast<double>(s.size()) ? std::u16string::npos
                                                             : static_cast<std::size_t>(start));
  return Value::Int(found == std::u16string::npos ? -1 : static_cast<std::int32_t>(found));
}

Value LocaleCompare(VM& vm, Value self, Args args) {
  const std::u16string& a = ThisString(vm, self)->text();
  const std::u16string b = vm.ToText(Arg(args, 0));
  // The difference of the first unequal code units, else of the lengths.
  const std::size_t common = std::min(a.size(), b.size());
  // "ab" against "ac" returns 'b' - 'c', which is -1; "abc" against "ab" gives 3 - 2, which is 1;
  // no locale is consulted.
  for (std::size_t i = 0; i < common; ++i)
    if (a[i] != b[i]) return Value::Int(static_cast<int>(a[i]) - static_cast<int>(b[i]));
  return Value::Int(static_cast<int>(a.size()) - static_cast<int>(b.size()));
}

Value Slice(VM& vm, Value self, Args args) {
  const std::u16string& s = ThisString(vm, self)->text();
  const double size = static_cast<double>(s.size());
  // A missing end is the length, but an explicit undefined end reads as 0, so slice(1, undefined)
  // is empty.
  double start = Position(vm, args, 0, 0), end = Position(vm, args, 1, size);
  // Negative positions count from the end: "hello".slice(-3) gives start 2 and end 5, so "llo".
  if (start < 0) start = std::max(0.0, size + start);
  if (end < 0) end = std::max(0.0, size + end);
  const std::size_t from = Clamp(start, s.size()), to = Clamp(end, s.size());
  return vm.Str(from < to ? s.substr(from, to - from) : u"");
}

Value Substring(VM& vm, Value self, Args args) {
  const std::u16string& s = ThisString(vm, self)->text();
  std::size_t from = Clamp(Position(vm, args, 0, 0), s.size());
  std::size_t to = Clamp(Position(vm, args, 1, static_cast<double>(s.size())), s.size());
  // Negatives clamp to 0 and reversed ends swap: "hello".substring(4, 1) takes 1 to 4, giving
  // "ell".
  if (from > to) std::swap(from, to);
  return vm.Str(s.substr(from, to - from));
}

Value Substr(VM& vm, Value self, Args args) {
  const std::u16string& s = ThisString(vm, self)->text();
  const double size = static_cast<double>(s.size());
  double start = Position(vm, args, 0, 0);
  if (start < 0) start = std::max(0.0, size + start);
  const std::size_t from = Clamp(start, s.size());
  // The end is start + length, a negative end counting from the string's end.
  const double length = Position(vm, args, 1, size);
  // A positive infinite length takes the rest; otherwise the end is relative to the clamped start,
  // so "hello".substr(1, 2) ends at 3 and gives "el".
  double end = std::isinf(length) && length > 0 ? size : static_cast<double>(from) + length;
  // An end below 0 wraps by the length: "hello".substr(0, -2) gives end -2, wrapped to 3, so
  // "hel"; substr(1, -1) gives end 0 and the empty string.
  if (end < 0) end = std::max(0.0, size + end);
  const std::size_t to = Clamp(end, s.size());
  if (to <= from) return Value::Str(vm.Intern(u""));
  return vm.Str(s.substr(from, to - from));
}

// Unicode's simple case mappings, from the C library's UTF-8 locale; characters outside the
// Basic Multilingual Plane keep their case, as in Flash Player.
locale_t CaseLocale() {
  // Created once, on first use, and shared by Lower and Upper; if newlocale fails it is null and
  // the locale lookups leave characters unchanged.
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

char16_t Lower(char16_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c + 32) : c;
  // Surrogate code units pass unchanged, so characters outside the Basic Multilingual Plane keep
  // their case and their pairs stay intact.
  if (c >= 0xD800 && c < 0xE000) return c;
  // Flash Player's older tables: Greek capitals by offset, Georgian capitals to Mkhedruli.
  if (c == 0x3A2) return 0x3C2;
  if (c >= 0x10A0 && c <= 0x10C5) return static_cast<char16_t>(c + 0x30);
  const locale_t locale = CaseLocale();
  if (!locale) return c;
  const wint_t lower = towlower_l(c, locale);
  // A mapping outside the Basic Multilingual Plane cannot fit one code unit, so the character is
  // kept.
  return lower <= 0xFFFF ? static_cast<char16_t>(lower) : c;
}

char16_t Upper(char16_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? static_cast<char16_t>(c - 32) : c;
  if (c >= 0xD800 && c < 0xE000) return c;
  if (c == 0x3C2) return 0x3A2;
  if (c == 0x3F2) return 0x3A3;
  // Mkhedruli is not upper-cased, so Lower then Upper turns U+10A0 into U+10D0, not back.
  if (c >= 0x10D0 && c <= 0x10FF) return c;
  const locale_t locale = CaseLocale();
  if (!locale) return c;
  const wint_t upper = towupper_l(c, locale);
  return upper <= 0xFFFF ? static_cast<char16_t>(upper) : c;
}

Value ToLowerCase(VM& vm, Value self, Args) {
  std::u16string s = ThisString(vm, self)->text();
  // Each code unit maps on its own, so the result always keeps the receiver's length.
  for (char16_t& c : s) c = Lower(c);
  return vm.Str(std::move(s));
}

Value ToUpperCase(VM& vm, Value self, Args) {
  std::u16string s = ThisString(vm, self)->text();
  for (char16_t& c : s) c = Upper(c);
  return vm.Str(std::move(s));
}

Value ToStringNative(VM& vm, Value self, Args) {
  // Unlike ThisString, nothing is converted: a receiver other than a string value or
  // String.prototype raises TypeError 1004.
  if (self.IsString()) return self;
  if (self.IsObject() && self.object == vm.string_class->prototype) return Value::Str(vm.Intern(u""));
  vm.ThrowError(ErrorType::kTypeError, 1004, {u"String.prototype.toString"});
}

Value FromCharCode(VM& vm, Value, Args args) {
  std::u16string s;
  // ToUint32, then the low 16 bits: 65601 is 0x10041 and becomes 0x41, the letter A.
  for (const Value& v : args) s.push_back(static_cast<char16_t>(vm.ToUint32(v)));
  return vm.Str(std::move(s));
}

Value Split(VM& vm, Value self, Args args) {
  String* text = ThisString(vm, self);
  std::uint32_t limit = 0xFFFFFFFFu;
  // An absent or undefined limit is effectively unbounded; on the paths below, a limit of 0 gives
  // an empty array.
  if (args.size() > 1 && !args[1].IsUndefined()) limit = vm.ToUint32(args[1]);
  const Value separator = Arg(args, 0);
  if (IsRegExp(separator)) return RegExpSplit(vm, separator.object, text, limit);
  std::vector<Value> parts;
  const std::u16string& s = text->text();
  if (separator.IsUndefined()) {
    if (limit > 0) parts.push_back(Value::Str(text));
    return Value::Obj(vm.NewArray(std::move(parts)));
  }
  const std::u16string sep = vm.ToText(separator);
  if (sep.empty()) {
    // An empty separator splits into single code units, so a surrogate pair becomes two elements.
    for (std::size_t i = 0; i < s.size() && parts.size() < limit; ++i)
      parts.push_back(vm.Str(std::u16string(1, s[i])));
    return Value::Obj(vm.NewArray(std::move(parts)));
  }
  std::size_t start = 0;
  // Each pass adds one part until the limit, dropping the rest: "a,b,c".split(",", 2) gives ["a",
  // "b"], and "a," split on "," gives ["a", ""].
  while (parts.size() < limit) {
    const std::size_t found = s.find(sep, start);
    if (found == std::u16string::npos) {
      parts.push_back(vm.Str(s.substr(start)));
      break;
    }
    parts.push_back(vm.Str(s.substr(start, found - start)));
    start = found + sep.size();
  }
  return Value::Obj(vm.NewArray(std::move(parts)));
}

Value Replace(VM& vm, Value self, Args args) {
  String* text = ThisString(vm, self);
  const Value pattern = Arg(args, 0);
  const Value replacement = Arg(args, 1);
  if (IsRegExp(pattern)) return RegExpReplace(vm, pattern.object, text, replacement);
  const std::u16string& s = text->text();
  const std::u16string needle = vm.ToText(pattern);
  const std::size_t found = s.find(needle);
  // No match returns the receiver's string; an empty needle matches at 0, so the replacement goes
  // in front.
  if (found == std::u16string::npos) return Value::Str(text);
  std::u16string inserted;
  if (replacement.IsObject() && replacement.object->kind() == ObjectKind::kFunction) {
    // A function replacement gets the matched text, its index and the whole string, with null as
    // receiver.
    const Value call_args[] = {vm.Str(needle), Value::Int(static_cast<std::int32_t>(found)),
                               Value::Str(text)};
    inserted = vm.ToText(vm.Call(replacement, Value::Null(), call_args));
  } else {
    // With no groups passed, $1 and the like stay literal; only $$, $&, $` and $' expand.
    inserted = ExpandReplacement(vm.ToText(replacement), s, found, found + needle.size(), {});
  }
  return vm.Str(s.substr(0, found) + inserted + s.substr(found + needle.size()));
}

Value Match(VM& vm, Value self, Args args) {
  String* text = ThisString(vm, self);
  const Value pattern = Arg(args, 0);
  if (IsRegExp(pattern)) return RegExpMatch(vm, pattern.object, text);
  // A non-RegExp pattern is compiled through the global RegExp class, so its characters keep
  // regular-expression meaning: "a.c" matches "abc".
  const Value regexp_args[] = {Value::Str(vm.ToString(pattern))};
  const Value regexp = vm.ConstructProperty(
      Value::Obj(vm.builtin_global), Multiname::Qualified(vm.public_ns(), vm.Intern(u"RegExp")), regexp_args);
  return RegExpMatch(vm, regexp.object, text);
}

Value Search(VM& vm, Value self, Args args) {
  String* text = ThisString(vm, self);
  const Value pattern = Arg(args, 0);
  if (IsRegExp(pattern)) return Value::Int(RegExpSearch(vm, pattern.object, text));
  const Value regexp_args[] = {Value::Str(vm.ToString(pattern))};
  const Value regexp = vm.ConstructProperty(
      Value::Obj(vm.builtin_global), Multiname::Qualified(vm.public_ns(), vm.Intern(u"RegExp")), regexp_args);
  return Value::Int(RegExpSearch(vm, regexp.object, text));
}

}  // namespace

// Copies the pattern, expanding $ references; groups holds start and end offsets into subject for
// groups 1 and up, a negative start marking a group that did not match.
std::u16string ExpandReplacement(const std::u16string& pattern, const std::u16string& subject,
                                 std::size_t match_start, std::size_t match_end,
                                 const std::vector<std::pair<int, int>>& groups) {
  std::u16string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i];
    if (c != '$' || i + 1 >= pattern.size()) {
      out.push_back(c);
      continue;
    }
    const char16_t next = pattern[i + 1];
    if (next == '$') {
      out.push_back('$');
      ++i;
    } else if (next == '&') {
      out += subject.substr(match_start, match_end - match_start);
      ++i;
    } else if (next == '`') {
      out += subject.substr(0, match_start);
      ++i;
    } else if (next == '\'') {
      out += subject.substr(match_end);
      ++i;
    } else if (next >= '0' && next <= '9') {
      int number = next - '0';
      std::size_t used = 1;
      // A second digit is used only if the two-digit number names an existing group: with 3
      // groups, "$12" inserts group 1 and then the literal 2.
      if (i + 2 < pattern.size() && pattern[i + 2] >= '0' && pattern[i + 2] <= '9') {
        const int two = number * 10 + (pattern[i + 2] - '0');
        if (two >= 1 && two <= static_cast<int>(groups.size())) {
          number = two;
          // "$0n" names group n but, in Flash Player, leaves the digit n in the output.
          used = number >= 10 ? 2 : 1;
        }
      }
      if (number >= 1 && number <= static_cast<int>(groups.size())) {
        const auto& [start, end] = groups[number - 1];
        // An unmatched group inserts nothing, but its reference is still consumed.
        if (start >= 0) out += subject.substr(start, end - start);
        i += used;
      } else {
        // $0 and numbers past the group count keep the $, and the digits follow on later passes:
        // "$5" with 2 groups stays "$5".
        out.push_back(c);
      }
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void InstallStringClass(VM& vm) {
  ClassObject* string = vm.string_class = vm.DefineClass(u"", u"String", vm.object_class);
  string->native_call = StringCall;
  string->is_final = true;
  vm.DefineAccessor(string, u"length", Length, nullptr);
  const std::pair<const char16_t*, NativeFn> methods[] = {
      {u"charAt", CharAt},
      {u"charCodeAt", CharCodeAt},
      {u"concat", Concat},
      {u"indexOf", IndexOf},
      {u"lastIndexOf", LastIndexOf},
      {u"localeCompare", LocaleCompare},
      {u"match", Match},
      {u"replace", Replace},
      {u"search", Search},
      {u"slice", Slice},
      {u"split", Split},
      {u"substr", Substr},
      {u"substring", Substring},
      {u"toLowerCase", ToLowerCase},
      {u"toUpperCase", ToUpperCase},
      {u"toLocaleLowerCase", ToLowerCase},
      {u"toLocaleUpperCase", ToUpperCase},
      {u"toString", ToStringNative},
      {u"valueOf", ToStringNative},
  };
  for (const auto& [name, fn] : methods) vm.DefineProtoMethod(string, name, fn, 1);
  vm.DefineMethod(string, u"fromCharCode", FromCharCode);
  // A constant on the class itself, separate from the length accessor defined above.
  vm.DefineConstant(string, u"length", Value::Int(1));
}

}  // namespace gleam::avm2

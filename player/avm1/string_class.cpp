// String: the wrapper class of strings and its methods.
#include <algorithm>
#include <cmath>

#include "player/avm1/array_object.h"
#include "player/avm1/conversions.h"
#include "player/avm1/core_library.h"
#include "player/avm1/native_class.h"
#include "player/avm1/string_case.h"

namespace gleam::avm1 {
namespace {

// The text a method works on: a String object's own value, or `this` converted.
std::u16string ThisText(Engine& engine, Object* self) {
  // A null `this` gives "". A String wrapper uses its stored primitive without calling toString;
  // anything else goes through ToText.
  if (self == nullptr) return std::u16string();
  if (self->primitive().IsString()) return self->primitive().string()->text();
  return engine.ToText(Value(self));
}

Value Text(Engine& engine, std::u16string text) {
  return Value(engine.NewString(std::move(text)));
}

std::int64_t Clamp(std::int64_t v, std::int64_t length) {
  return std::clamp<std::int64_t>(v, 0, length);
}

// Called as a function, String returns a primitive string. With no arguments, it returns "".
Value StringCall(Engine& engine, Object*, const Args& args) {
  if (args.empty()) return Value(engine.atoms.empty);
  return Value(engine.ToString(args[0]));
}

Value StringConstruct(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  // The length is fixed at construction, as a kBuiltIn property.
  String* text = args.empty() ? engine.atoms.empty : engine.ToString(args[0]);
  self->set_primitive(Value(text));
  engine.Define(self, engine.atoms.length, Value(static_cast<double>(text->size())), kBuiltIn);
  return Value();
}

// This also serves toString. A wrapper returns its stored string, and any other object is
// converted.
Value ValueOf(Engine& engine, Object* self, const Args&) {
  if (self == nullptr) return Value();
  if (self->primitive().IsString()) return self->primitive();
  return Value(engine.ToString(Value(self)));
}

Value CharAt(Engine& engine, Object* self, const Args& args) {
  const std::u16string s = ThisText(engine, self);
  const std::int32_t i = engine.ToInt32(args[0]);
  // ToInt32 drops fractions, so charAt(1.7) reads index 1. An index out of range gives "".
  if (i < 0 || static_cast<std::size_t>(i) >= s.size()) return Value(engine.atoms.empty);
  return Text(engine, s.substr(static_cast<std::size_t>(i), 1));
}

Value CharCodeAt(Engine& engine, Object* self, const Args& args) {
  const std::u16string s = ThisText(engine, self);
  const std::int32_t i = engine.ToInt32(args[0]);
  // A negative index gives NaN. Past the end, SWF 6 and later give NaN, while older movies give 0.
  if (i < 0) return Value(std::nan(""));
  // Past the end, SWF 5 reads the terminating null.
  if (static_cast<std::size_t>(i) >= s.size()) return Value(engine.swf_version() >= 6 ? std::nan("") : 0.0);
  return Value(static_cast<double>(s[static_cast<std::size_t>(i)]));
}

Value Concat(Engine& engine, Object* self, const Args& args) {
  std::u16string s = ThisText(engine, self);
  for (const Value& v : args) {
    s += engine.ToText(v);
    // Truncating after each argument keeps the result within kMaxStringLength.
    if (s.size() > kMaxStringLength) s.resize(kMaxStringLength);
  }
  return Text(engine, std::move(s));
}

// A string ends at its first null character, as Flash's do.
Value FromCharCode(Engine& engine, Object*, const Args& args) {
  std::u16string s;
  for (const Value& v : args) {
    // Each argument is cut to 16 bits, so both 65 and 65601 (0x10041) give "A". Building stops at
    // the first zero: fromCharCode(72, 0, 73) gives "H".
    const auto c = static_cast<char16_t>(static_cast<std::uint32_t>(engine.ToInt32(v)) & 0xFFFF);
    if (c == 0) break;
    s += c;
  }
  return Text(engine, std::move(s));
}

Value IndexOf(Engine& engine, Object* self, const Args& args) {
  // With no arguments, the result is undefined rather than -1.
  if (args.empty()) return Value();
  const std::u16string s = ThisText(engine, self);
  const std::u16string needle = engine.ToText(args[0]);
  std::int64_t start = args.size() >= 2 ? engine.ToInt32(args[1]) : 0;
  if (start < 0) start = 0;
  // A negative start counts as 0, and a start past the end gives -1. A start equal to the length
  // is searched, so an empty needle returns the length.
  if (start > static_cast<std::int64_t>(s.size())) return Value(-1);
  const std::size_t at = s.find(needle, static_cast<std::size_t>(start));
  return Value(at == std::u16string::npos ? -1.0 : static_cast<double>(at));
}

Value LastIndexOf(Engine& engine, Object* self, const Args& args) {
  if (args.empty()) return Value();
  const std::u16string s = ThisText(engine, self);
  const std::u16string needle = engine.ToText(args[0]);
  std::int64_t start = static_cast<std::int64_t>(s.size());
  // An absent or undefined position searches from the end. Otherwise the match must begin at or
  // before the position: "abcabc".lastIndexOf("c", 4) gives 2.
  if (args.size() >= 2 && !args[1].IsUndefined()) start = engine.ToInt32(args[1]);
  if (start < 0) return Value(-1);
  const std::size_t at = s.rfind(needle, static_cast<std::size_t>(start));
  return Value(at == std::u16string::npos ? -1.0 : static_cast<double>(at));
}

Value Slice(Engine& engine, Object* self, const Args& args) {
  if (args.empty()) return Value();
  const std::u16string s = ThisText(engine, self);
  const auto length = static_cast<std::int64_t>(s.size());
  auto relative = [&](const Value& v, std::int64_t absent) {
    if (v.IsUndefined()) return absent;
    const std::int64_t i = engine.ToInt32(v);
    // A negative index counts from the end before clamping. For example, "hello".slice(-3) gives
    // start 2 and end 5, so the result is "llo".
    return Clamp(i < 0 ? length + i : i, length);
  };
  const std::int64_t start = relative(args[0], 0);
  const std::int64_t end = relative(args[1], length);
  // An end at or before the start gives "", as in "hello".slice(3, 1).
  if (end <= start) return Value(engine.atoms.empty);
  return Text(engine, s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

Value Substr(Engine& engine, Object* self, const Args& args) {
  if (args.empty()) return Value();
  const std::u16string s = ThisText(engine, self);
  const auto length = static_cast<std::int64_t>(s.size());
  std::int64_t start = engine.ToInt32(args[0]);
  if (start < 0) start = length + start;
  start = Clamp(start, length);
  std::int64_t count = args[1].IsUndefined() ? length - start : engine.ToInt32(args[1]);
  // The count is clamped to the characters left after the start. For example, "hello".substr(-3,
  // 2) starts at 2 and takes 2, giving "ll".
  count = std::clamp<std::int64_t>(count, 0, length - start);
  return Text(engine, s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)));
}

Value Substring(Engine& engine, Object* self, const Args& args) {
  if (args.empty()) return Value();
  const std::u16string s = ThisText(engine, self);
  const auto length = static_cast<std::int64_t>(s.size());
  std::int64_t start = Clamp(engine.ToInt32(args[0]), length);
  std::int64_t end = args[1].IsUndefined() ? length : Clamp(engine.ToInt32(args[1]), length);
  // Both ends are clamped (negative to 0) and swapped when reversed. For example,
  // "hello".substring(4, 1) gives "ell".
  if (end < start) std::swap(start, end);
  return Text(engine, s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

Value Split(Engine& engine, Object* self, const Args& args) {
  const std::u16string s = ThisText(engine, self);
  std::int64_t limit = -1;
  // A negative limit becomes 0, which gives an empty array. An absent or undefined limit means no
  // limit.
  if (args.size() >= 2 && !args[1].IsUndefined()) limit = std::max<std::int32_t>(0, engine.ToInt32(args[1]));
  std::vector<Value> parts;
  auto add = [&](std::u16string part) {
    if (limit >= 0 && static_cast<std::int64_t>(parts.size()) >= limit) return false;
    parts.emplace_back(engine.NewString(std::move(part)));
    return true;
  };
  std::u16string delimiter;
  bool whole = false;
  // With no delimiter, SWF 6 and later return the whole string as one element, while older movies
  // split on commas. An empty delimiter before SWF 6 also returns the whole string. Whole mode
  // ignores the limit.
  if (args.empty() || args[0].IsUndefined()) {
    // Movies before SWF 6 split on commas when no delimiter is given.
    if (engine.swf_version() >= 6) whole = true;
    delimiter = u",";
  } else {
    delimiter = engine.ToText(args[0]);
    if (delimiter.empty() && engine.swf_version() < 6) whole = true;
  }
  if (whole) {
    parts.emplace_back(engine.NewString(s));
  } else if (delimiter.empty()) {
    // With an empty delimiter in SWF 6 and later, each code unit becomes its own element, up to
    // the limit.
    for (char16_t c : s)
      if (!add(std::u16string(1, c))) break;
  } else {
    std::size_t from = 0;
    while (true) {
      const std::size_t at = s.find(delimiter, from);
      // Each piece runs to the next delimiter, and the last piece runs to the end. So "a,,b" split
      // on "," gives "a", "", "b", and "" gives one empty element.
      if (!add(s.substr(from, at == std::u16string::npos ? std::u16string::npos : at - from))) break;
      if (at == std::u16string::npos) break;
      from = at + delimiter.size();
    }
  }
  return Value(NewArrayObject(engine, parts));
}

Value ToLowerCase(Engine& engine, Object* self, const Args&) {
  return Text(engine, ToLowerText(ThisText(engine, self)));
}

Value ToUpperCase(Engine& engine, Object* self, const Args&) {
  return Text(engine, ToUpperText(ThisText(engine, self)));
}

}  // namespace

void InstallStringClass(Engine& engine) {
  Object* proto = engine.NewObject();
  // Every method is registered under 251 with its own index. toString shares the ValueOf function.
  DefineMethods(engine, proto,
                {{"valueOf", ValueOf, 251, 1},
                 {"toString", ValueOf, 251, 2},
                 {"toUpperCase", ToUpperCase, 251, 3},
                 {"toLowerCase", ToLowerCase, 251, 4},
                 {"charAt", CharAt, 251, 5},
                 {"charCodeAt", CharCodeAt, 251, 6},
                 {"concat", Concat, 251, 7},
                 {"indexOf", IndexOf, 251, 8},
                 {"lastIndexOf", LastIndexOf, 251, 9},
                 {"slice", Slice, 251, 10},
                 {"substring", Substring, 251, 11},
                 {"split", Split, 251, 12},
                 {"substr", Substr, 251, 13}});
  Function* ctor = DefineClass(engine, engine.global(), "String", StringCall, StringConstruct, proto);
  // The constructor takes index 0. fromCharCode sits on the constructor, not the prototype, at
  // index 14.
  engine.RegisterNative(251, 0, ctor);
  DefineMethods(engine, ctor, {{"fromCharCode", FromCharCode, 251, 14}});
}

}  // namespace gleam::avm1

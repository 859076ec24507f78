// RegExp, and the regular-expression side of String's methods.
#include <memory>

#include "player/avm2/builtins.h"
#include "player/avm2/regexp_engine.h"

namespace gleam::avm2 {
namespace {

// global is held apart from Regex::Flags and is read only by the matching loops; last_index is
// read and written by exec, and global match resets it.
class RegExpObject : public Object {
 public:
  RegExpObject() : Object(ObjectKind::kRegExp) {}
  std::u16string source;
  bool global = false;
  Regex::Flags flags;
  std::unique_ptr<Regex> regex;
  std::int32_t last_index = 0;

  // Letters other than g, i, m, s and x are ignored, as are repeats, e.g. "gix" sets global,
  // ignore_case and extended.
  void Compile(const std::u16string& pattern, const std::u16string& flag_text) {
    source = pattern;
    for (char16_t c : flag_text) {
      if (c == 'g')
        global = true;
      else if (c == 'i')
        flags.ignore_case = true;
      else if (c == 'm')
        flags.multiline = true;
      else if (c == 's')
        flags.dot_all = true;
      else if (c == 'x')
        flags.extended = true;
    }
    regex = std::make_unique<Regex>(pattern, flags);
  }
};

RegExpObject* AsRegExp(const Value& v) {
  if (v.IsObject() && v.object->kind() == ObjectKind::kRegExp) return static_cast<RegExpObject*>(v.object);
  return nullptr;
}

// A receiver that is not a RegExp raises TypeError 1034 naming its class and "RegExp".
RegExpObject* This(VM& vm, const Value& self) {
  RegExpObject* re = AsRegExp(self);
  if (!re) vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(self), u"RegExp"});
  return re;
}

Object* AllocRegExp(VM& vm, ClassObject*) {
  return vm.heap().Make<RegExpObject>();
}

void RegExpCtor(VM& vm, Object* instance, Args args) {
  auto* re = static_cast<RegExpObject*>(instance);
  const Value pattern = Arg(args, 0);
  const Value flags = Arg(args, 1);
  // Copying from another RegExp rebuilds a flag string from its fields and recompiles its source;
  // giving flags alongside a RegExp pattern is TypeError 1100.
  if (RegExpObject* other = AsRegExp(pattern)) {
    if (!flags.IsUndefined()) vm.ThrowError(ErrorType::kTypeError, 1100);
    std::u16string flag_text;
    if (other->global) flag_text += u"g";
    if (other->flags.ignore_case) flag_text += u"i";
    if (other->flags.multiline) flag_text += u"m";
    if (other->flags.dot_all) flag_text += u"s";
    if (other->flags.extended) flag_text += u"x";
    re->Compile(other->source, flag_text);
    return;
  }
  // An undefined pattern or undefined flags compile as the empty string.
  re->Compile(pattern.IsUndefined() ? u"" : vm.ToText(pattern), flags.IsUndefined() ? u"" : vm.ToText(flags));
}

// Calling RegExp without new hands back the same object for RegExp(re); any other call constructs,
// so RegExp(re, "g") reaches the constructor and throws 1100.
Value RegExpCall(VM& vm, ClassObject* klass, Args args) {
  if (AsRegExp(Arg(args, 0)) && Arg(args, 1).IsUndefined()) return args[0];
  return Value::Obj(vm.ConstructClass(klass, args));
}

// One match at or after `start`: the result array of exec, or null.
Value ExecAt(VM& vm, RegExpObject* re, String* text, std::size_t start, std::vector<int>& groups) {
  const std::u16string& s = text->text();
  if (start > s.size() || !re->regex->Search(s, start, groups)) return Value::Null();
  std::vector<Value> items;
  for (int g = 0; g <= re->regex->group_count(); ++g) {
    const int a = groups[2 * g], b = groups[2 * g + 1];
    items.push_back(a < 0 ? Value::Str(vm.Intern(u"")) : vm.Str(s.substr(a, b - a)));
  }
  Object* result = vm.NewArray(std::move(items));
  result->dynamic().Set(vm.Intern(u"index"), Value::Int(groups[0]));
  result->dynamic().Set(vm.Intern(u"input"), Value::Str(text));
  for (const auto& [name, g] : re->regex->group_names()) {
    const int a = groups[2 * g], b = groups[2 * g + 1];
    result->dynamic().Set(vm.Intern(name), a < 0 ? Value::Str(vm.Intern(u"")) : vm.Str(s.substr(a, b - a)));
  }
  return Value::Obj(result);
}

Value Exec(VM& vm, Value self, Args args) {
  RegExpObject* re = This(vm, self);
  String* text = vm.ToString(Arg(args, 0));
  std::vector<int> groups;
  // Only a global RegExp starts from last_index, clamped to at least 0; a non-global one always
  // starts at 0 and leaves last_index alone.
  const std::size_t start = re->global ? static_cast<std::size_t>(std::max(0, re->last_index)) : 0;
  const Value result = ExecAt(vm, re, text, start, groups);
  // After a global exec, last_index becomes the match end, or 0 when nothing matched.
  if (re->global) re->last_index = result.IsNull() ? 0 : groups[1] + (groups[1] == groups[0] ? 0 : 0);
  return result;
}

// Built on Exec, so test on a global RegExp advances last_index as well.
Value Test(VM& vm, Value self, Args args) {
  return Value::Bool(!Exec(vm, self, args).IsNull());
}

// A non-RegExp receiver yields "/(?:)/" rather than throwing, and flags are written in the fixed
// order g, i, m, s, x, e.g. new RegExp("a", "xg") prints "/a/gx".
Value ToStringNative(VM& vm, Value self, Args) {
  RegExpObject* re = AsRegExp(self);
  if (!re) return vm.Str(u"/(?:)/");
  std::u16string out = u"/" + re->source + u"/";
  if (re->global) out += u"g";
  if (re->flags.ignore_case) out += u"i";
  if (re->flags.multiline) out += u"m";
  if (re->flags.dot_all) out += u"s";
  if (re->flags.extended) out += u"x";
  return vm.Str(out);
}

Value Source(VM& vm, Value self, Args) {
  return vm.Str(This(vm, self)->source);
}
Value Global(VM& vm, Value self, Args) {
  return Value::Bool(This(vm, self)->global);
}
Value IgnoreCase(VM& vm, Value self, Args) {
  return Value::Bool(This(vm, self)->flags.ignore_case);
}
Value Multiline(VM& vm, Value self, Args) {
  return Value::Bool(This(vm, self)->flags.multiline);
}
Value DotAll(VM& vm, Value self, Args) {
  return Value::Bool(This(vm, self)->flags.dot_all);
}
Value Extended(VM& vm, Value self, Args) {
  return Value::Bool(This(vm, self)->flags.extended);
}
Value LastIndex(VM& vm, Value self, Args) {
  return Value::Int(This(vm, self)->last_index);
}
// Any int32 is stored, negatives included; Exec clamps a negative value to 0 when it reads it.
Value SetLastIndex(VM& vm, Value self, Args args) {
  This(vm, self)->last_index = vm.ToInt32(Arg(args, 0));
  return Value();
}

}  // namespace

bool IsRegExp(const Value& v) {
  return AsRegExp(v) != nullptr;
}

Value RegExpMatch(VM& vm, Object* regexp, String* text) {
  auto* re = static_cast<RegExpObject*>(regexp);
  std::vector<int> groups;
  if (!re->global) return ExecAt(vm, re, text, 0, groups);
  std::vector<Value> matches;
  std::size_t start = 0;
  const std::u16string& s = text->text();
  // A global match ends at the end of the text: no empty match is taken there.
  while ((start < s.size() || (start == 0 && s.empty())) && re->regex->Search(s, start, groups)) {
    matches.push_back(vm.Str(s.substr(groups[0], groups[1] - groups[0])));
    start = groups[1] == groups[0] ? groups[1] + 1 : groups[1];
  }
  re->last_index = 0;
  return Value::Obj(vm.NewArray(std::move(matches)));
}

// Always searches from position 0, whatever global or lastIndex say, and returns the match start
// or -1.
int RegExpSearch(VM&, Object* regexp, String* text) {
  auto* re = static_cast<RegExpObject*>(regexp);
  std::vector<int> groups;
  if (!re->regex->Search(text->text(), 0, groups)) return -1;
  return groups[0];
}

// A function replacement is called with null as this and receives the match, each capture (empty
// string when unmatched), the match index and the whole string; its result is converted with
// ToText. Any other replacement is converted to text and expanded by ExpandReplacement.
Value RegExpReplace(VM& vm, Object* regexp, String* text, const Value& replacement) {
  auto* re = static_cast<RegExpObject*>(regexp);
  const std::u16string& s = text->text();
  const bool is_function = replacement.IsObject() && replacement.object->kind() == ObjectKind::kFunction;
  const std::u16string pattern = is_function ? u"" : vm.ToText(replacement);
  std::u16string out;
  std::size_t start = 0, copied = 0;
  std::vector<int> groups;
  while (start <= s.size() && re->regex->Search(s, start, groups)) {
    out += s.substr(copied, groups[0] - copied);
    std::vector<std::pair<int, int>> captures;
    for (int g = 1; g <= re->regex->group_count(); ++g)
      captures.push_back({groups[2 * g], groups[2 * g + 1]});
    if (is_function) {
      std::vector<Value> args;
      args.push_back(vm.Str(s.substr(groups[0], groups[1] - groups[0])));
      for (const auto& [a, b] : captures)
        args.push_back(a < 0 ? Value::Str(vm.Intern(u"")) : vm.Str(s.substr(a, b - a)));
      args.push_back(Value::Int(groups[0]));
      args.push_back(Value::Str(text));
      out += vm.ToText(vm.Call(replacement, Value::Null(), args));
    } else {
      out += ExpandReplacement(pattern, s, groups[0], groups[1], captures);
    }
    copied = groups[1];
    if (!re->global) break;
    if (groups[1] == groups[0]) {
      if (static_cast<std::size_t>(groups[1]) < s.size()) out.push_back(s[groups[1]]);
      copied = groups[1] + 1;
      start = groups[1] + 1;
    } else {
      start = groups[1];
    }
  }
  if (copied < s.size()) out += s.substr(copied);
  return vm.Str(std::move(out));
}

// A limit of 0 gives an empty array, and empty text gives [""] unless the pattern matches the
// empty string, in which case it gives [].
Value RegExpSplit(VM& vm, Object* regexp, String* text, std::uint32_t limit) {
  auto* re = static_cast<RegExpObject*>(regexp);
  const std::u16string& s = text->text();
  std::vector<Value> parts;
  if (limit == 0) return Value::Obj(vm.NewArray());
  if (s.empty()) {
    std::vector<int> groups;
    if (!re->regex->Search(s, 0, groups)) parts.push_back(Value::Str(text));
    return Value::Obj(vm.NewArray(std::move(parts)));
  }
  std::size_t piece_start = 0, search = 0;
  std::vector<int> groups;
  while (search < s.size() && re->regex->Search(s, search, groups)) {
    const std::size_t match_start = groups[0], match_end = groups[1];
    if (match_end == match_start) {  // an empty match never splits
      search = match_start + 1;
      continue;
    }
    // The limit is checked after each piece. Example: /(,)/ on "a,b,c" with limit 2 gives ["a",
    // ",", "b"], because a capture reaching the limit does not end the loop.
    parts.push_back(vm.Str(s.substr(piece_start, match_start - piece_start)));
    if (parts.size() >= limit) return Value::Obj(vm.NewArray(std::move(parts)));
    for (int g = 1; g <= re->regex->group_count(); ++g) {
      const int a = groups[2 * g], b = groups[2 * g + 1];
      // An unmatched capture is added as undefined, unlike exec and replace, which use the empty
      // string.
      parts.push_back(a < 0 ? Value() : vm.Str(s.substr(a, b - a)));
      // Reaching the limit in the captures ends only the captures: Flash Player still adds
      // the next piece.
      if (parts.size() >= limit) break;
    }
    piece_start = match_end;
    search = match_end == match_start ? match_end + 1 : match_end;
  }
  // The trailing piece is added only while the array is still below the limit.
  if (parts.size() < limit) parts.push_back(vm.Str(s.substr(piece_start)));
  return Value::Obj(vm.NewArray(std::move(parts)));
}

// Unsealed, so RegExp instances can carry dynamic properties such as those exec sets on result
// arrays; native_call handles RegExp(...) without new.
void InstallRegExpClass(VM& vm) {
  ClassObject* regexp = vm.DefineClass(u"", u"RegExp", vm.object_class, AllocRegExp);
  regexp->is_sealed = false;
  regexp->native_ctor = RegExpCtor;
  regexp->native_call = RegExpCall;
  vm.DefineAccessor(regexp, u"source", Source, nullptr);
  vm.DefineAccessor(regexp, u"global", Global, nullptr);
  vm.DefineAccessor(regexp, u"ignoreCase", IgnoreCase, nullptr);
  vm.DefineAccessor(regexp, u"multiline", Multiline, nullptr);
  vm.DefineAccessor(regexp, u"dotall", DotAll, nullptr);
  vm.DefineAccessor(regexp, u"extended", Extended, nullptr);
  // lastIndex is the only accessor with a setter; the dot_all flag is exposed under the lowercase
  // name "dotall".
  vm.DefineAccessor(regexp, u"lastIndex", LastIndex, SetLastIndex);
  vm.DefineProtoMethod(regexp, u"exec", Exec, 1);
  vm.DefineProtoMethod(regexp, u"test", Test, 1);
  vm.DefineProtoMethod(regexp, u"toString", ToStringNative, 0);
  vm.DefineConstant(regexp, u"length", Value::Int(1));
}

}  // namespace gleam::avm2

// JSON.
#include <cmath>

#include "player/avm2/builtins.h"

namespace gleam::avm2 {
namespace {

// Recursive-descent reader over UTF-16 text. pos_ is the single cursor, and each Parse method
// advances it past what it consumed. Every syntax problem ends in Fail, which throws instead of
// returning.
class JsonParser {
 public:
  // Only a reference to the text is kept, so the string must outlive the parser; Parse keeps it in
  // a local for the whole call.
  JsonParser(VM& vm, const std::u16string& text) : vm_(vm), s_(text) {}

  // One value, then only whitespace may remain: "1 2" or "[1]x" throws at the final position
  // check.
  Value ParseAll() {
    const Value v = ParseValue(0);
    Space();
    if (pos_ != s_.size()) Fail();
    return v;
  }

 private:
  // Every syntax error, whatever its cause, becomes the same SyntaxError with code 1132.
  [[noreturn]] void Fail() { vm_.ThrowError(ErrorType::kSyntaxError, 1132); }
  // Only space, tab, newline and carriage return are skipped, so a form feed or no-break space
  // between tokens makes parsing fail.
  void Space() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
      ++pos_;
  }
  // Advances only on a full match. The character after the word is not checked, so for "truex" the
  // word is taken as true and the stray "x" is rejected later by the caller's separator or end
  // check.
  bool Literal(const char16_t* word) {
    const std::u16string w = word;
    if (s_.compare(pos_, w.size(), w) == 0) {
      pos_ += w.size();
      return true;
    }
    return false;
  }
  // Throws once nesting passes 512 levels, which bounds the recursion; the root is depth 0 and
  // each array or object adds one. A character that starts no string, array, object or literal
  // falls through to ParseNumber, which throws unless it sees a minus sign or a digit.
  Value ParseValue(int depth) {
    if (depth > 512) Fail();
    Space();
    if (pos_ >= s_.size()) Fail();
    const char16_t c = s_[pos_];
    if (c == '{') return ParseObject(depth);
    if (c == '[') return ParseArray(depth);
    if (c == '"') return vm_.Str(ParseString());
    if (Literal(u"true")) return Value::Bool(true);
    if (Literal(u"false")) return Value::Bool(false);
    if (Literal(u"null")) return Value::Null();
    return ParseNumber();
  }
  // Only checks the extent of the number here; the whole span is then converted by StringToNumber.
  Value ParseNumber() {
    const std::size_t start = pos_;
    if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
    if (pos_ >= s_.size() || s_[pos_] < '0' || s_[pos_] > '9') Fail();
    // A leading zero stands alone: for "012" only "0" is consumed, and the leftover "12" fails in
    // the caller.
    if (s_[pos_] == '0') {
      ++pos_;
    } else {
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    }
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      // The fraction and the exponent each need at least one digit, so "1." and "1e+" throw; ".5"
      // and "+1" have already failed at the first-digit check.
      if (pos_ >= s_.size() || s_[pos_] < '0' || s_[pos_] > '9') Fail();
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (pos_ >= s_.size() || s_[pos_] < '0' || s_[pos_] > '9') Fail();
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    }
    return Value::Numeric(StringToNumber(s_.substr(start, pos_ - start)));
  }
  // Called with pos_ on the opening quote, which it skips. Returns the unescaped text and leaves
  // pos_ just after the closing quote.
  std::u16string ParseString() {
    ++pos_;
    std::u16string out;
    while (pos_ < s_.size() && s_[pos_] != '"') {
      char16_t c = s_[pos_++];
      // A raw control character below 0x20 inside quotes throws, so a literal tab or newline there
      // must be written as an escape.
      if (c < 0x20) Fail();
      if (c == '\\') {
        if (pos_ >= s_.size()) Fail();
        const char16_t e = s_[pos_++];
        switch (e) {
          case '"': c = '"'; break;
          case '\\': c = '\\'; break;
          case '/': c = '/'; break;
          case 'b': c = '\b'; break;
          case 'f': c = '\f'; break;
          case 'n': c = '\n'; break;
          case 'r': c = '\r'; break;
          case 't': c = '\t'; break;
          case 'u': {
            // Exactly four hex digits must follow. Their count is checked first so the loop cannot
            // read past the end.
            if (pos_ + 4 > s_.size()) Fail();
            int v = 0;
            for (int i = 0; i < 4; ++i) {
              const char16_t h = s_[pos_++];
              const int d = (h >= '0' && h <= '9')   ? h - '0'
                            : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                            : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                                                     : -1;
              if (d < 0) Fail();
              v = v * 16 + d;
            }
            c = static_cast<char16_t>(v);
            break;
          }
          // Any other escape letter, such as \x or \', throws.
          default: Fail();
        }
      }
      out.push_back(c);
    }
    // Reaching the end without a closing quote throws.
    if (pos_ >= s_.size()) Fail();
    ++pos_;
    return out;
  }
  Value ParseArray(int depth) {
    ++pos_;
    std::vector<Value> items;
    Space();
    // Handles the empty array here because the loop below expects a value first.
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      return Value::Obj(vm_.NewArray());
    }
    for (;;) {
      // A comma must be followed by a value, so for the trailing comma in "[1,]" ParseNumber meets
      // the "]" and throws.
      items.push_back(ParseValue(depth + 1));
      Space();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == ']') {
        ++pos_;
        break;
      }
      Fail();
    }
    // Elements are collected first and the array is made once from them.
    return Value::Obj(vm_.NewArray(std::move(items)));
  }
  Value ParseObject(int depth) {
    ++pos_;
    // The object is made before its members, and each pair is stored as soon as it is read, so a
    // repeated key is set again with the later value.
    Object* object = vm_.NewObject();
    Space();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return Value::Obj(object);
    }
    for (;;) {
      Space();
      // Keys must be double-quoted strings; this check also rejects a trailing comma as in
      // {"a":1,}.
      if (pos_ >= s_.size() || s_[pos_] != '"') Fail();
      const std::u16string key = ParseString();
      Space();
      if (pos_ >= s_.size() || s_[pos_] != ':') Fail();
      ++pos_;
      const Value v = ParseValue(depth + 1);
      vm_.SetPublic(Value::Obj(object), key, v);
      Space();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == '}') {
        ++pos_;
        break;
      }
      Fail();
    }
    return Value::Obj(object);
  }

  VM& vm_;
  const std::u16string& s_;
  std::size_t pos_ = 0;
};

// Walks the parsed result bottom-up. It reads holder[key] and revives every child first, then
// calls the reviver with the key as a string and the value, holder as this, and returns what the
// reviver gives back.
Value Revive(VM& vm, const Value& holder, const Value& key, const Value& reviver) {
  // The multiname carries the key value as well as its text, so an integer key reaches an array
  // element by index.
  Value v = vm.GetProperty(holder, [&] {
    Multiname mn = Multiname::Qualified(vm.public_ns(), vm.Intern(vm.ToString(key)));
    mn.has_key = true;
    mn.key = key;
    return mn;
  }());
  // Array elements are replaced in place, and an undefined result is stored as undefined rather
  // than removed.
  if (ArrayObject* array = AsArray(v)) {
    for (std::size_t i = 0; i < array->values.size(); ++i) {
      const Value r = Revive(vm, v, Value::Int(static_cast<std::int32_t>(i)), reviver);
      array->values[i] = r;
    }
  } else if (v.IsObject() && v.object->kind() == ObjectKind::kPlain) {
    if (DynamicProperties* dyn = v.object->dynamic_if_any()) {
      // The names are copied first because the reviver may add or delete properties of this object
      // while it is being walked.
      std::vector<String*> names;
      for (const auto& e : dyn->entries())
        if (!e.deleted) names.push_back(e.name);
      for (String* name : names) {
        const Value r = Revive(vm, v, Value::Str(name), reviver);
        // An undefined result deletes the property, so a reviver drops members by returning
        // undefined.
        if (r.IsUndefined())
          dyn->Delete(name);
        else
          dyn->Set(name, r);
      }
    }
  }
  const Value args[] = {Value::Str(vm.ToString(key)), v};
  return vm.Call(reviver, holder, args);
}

// null or undefined text throws the same SyntaxError as malformed text; any other value is
// converted to a string first.
Value Parse(VM& vm, Value, Args args) {
  const Value text = Arg(args, 0);
  if (text.IsNullish()) vm.ThrowError(ErrorType::kSyntaxError, 1132);
  const std::u16string source = vm.ToText(text);
  JsonParser parser(vm, source);
  const Value result = parser.ParseAll();
  const Value reviver = Arg(args, 1);
  // A reviver that is not a function is ignored, and the plain result is returned.
  if (reviver.IsObject() && reviver.object->kind() == ObjectKind::kFunction) {
    // The result sits under the empty key of a fresh object, so the first reviver call gets key ""
    // and that object as holder, like every other level.
    Object* root = vm.NewObject();
    root->dynamic().Set(vm.Intern(u""), result);
    return Revive(vm, Value::Obj(root), Value::Str(vm.Intern(u"")), reviver);
  }
  return result;
}

std::u16string Quote(const std::u16string& s) {
  std::u16string out = u"\"";
  static const char kHex[] = "0123456789abcdef";
  for (char16_t c : s) {
    switch (c) {
      case '"': out += u"\\\""; break;
      case '\\': out += u"\\\\"; break;
      case '\b': out += u"\\b"; break;
      case '\f': out += u"\\f"; break;
      case '\n': out += u"\\n"; break;
      case '\r': out += u"\\r"; break;
      case '\t': out += u"\\t"; break;
      default:
        if (c < 0x20) {
          out += u"\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
        } else {
          out.push_back(c);
        }
    }
  }
  return out + u"\"";
}

// Serialises one value tree into a string. Write recurses through arrays, vectors and objects and
// uses stack_ both to find cycles and to cap depth; an empty gap_ means compact output, and a
// non-empty one adds newlines and indentation.
class Stringifier {
 public:
  Stringifier(VM& vm, Value replacer, std::u16string gap)
      : vm_(vm), replacer_(replacer), gap_(std::move(gap)) {
    // An array replacer becomes a list of allowed property names as text. replacer_ is then
    // cleared so Write never tries to call it, and has_list_ tells an empty list, which allows no
    // names, from no list at all.
    if (ArrayObject* list = AsArray(replacer)) {
      has_list_ = true;
      for (const Value& v : list->values) allowed_.push_back(vm.ToText(v));
      replacer_ = Value();
    }
  }

  // Appends the JSON for v to out and returns true. For a value with no JSON form (undefined or a
  // function) it writes nothing and returns false, and the caller then omits the member or writes
  // null for an array slot. indent is the indentation of the enclosing line.
  bool Write(const Value& holder, const Value& key, Value v, std::u16string& out,
             const std::u16string& indent) {
    // toJSON runs before the replacer and both receive the key as a string, so a replacer sees
    // what toJSON returned.
    if (v.IsObject()) {
      const Value to_json = LookupMethod(v, u"toJSON");
      if (!to_json.IsUndefined()) {
        const Value args[] = {Value::Str(vm_.ToString(key))};
        v = vm_.Call(to_json, v, args);
      }
    }
    if (replacer_.IsObject()) {
      const Value args[] = {Value::Str(vm_.ToString(key)), v};
      v = vm_.Call(replacer_, holder, args);
    }
    switch (v.tag) {
      case Tag::kNull: out += u"null"; return true;
      case Tag::kBoolean: out += v.boolean ? u"true" : u"false"; return true;
      case Tag::kInt: out += NumberToString(v.integer); return true;
      // NaN and the infinities are written as null.
      case Tag::kNumber: out += std::isfinite(v.number) ? NumberToString(v.number) : u"null"; return true;
      case Tag::kString: out += Quote(v.string->text()); return true;
      case Tag::kUndefined: return false;
      case Tag::kObject: break;
    }
    Object* o = v.object;
    if (o->kind() == ObjectKind::kFunction) return false;
    // A linear search of the objects currently being written: meeting one again means a cycle and
    // throws TypeError 1129.
    for (Object* seen : stack_)
      if (seen == o) vm_.ThrowError(ErrorType::kTypeError, 1129);
    // At most 512 nested objects or arrays are allowed; deeper values throw Error 1023.
    if (stack_.size() >= 512) vm_.ThrowError(ErrorType::kError, 1023);
    stack_.push_back(o);
    const std::u16string inner = indent + gap_;
    std::vector<Value> elements;
    bool is_list = false;
    // Array elements are copied so the loop works on a fixed list; vector elements are read
    // through the 1-based enumeration.
    if (ArrayObject* array = AsArray(v)) {
      elements = array->values;
      is_list = true;
    } else if (o->kind() == ObjectKind::kVector) {
      for (std::uint32_t i = 1; i <= o->EnumCount(); ++i) elements.push_back(o->EnumValue(vm_, i));
      is_list = true;
    }
    if (is_list) {
      out += u"[";
      for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i) out += u",";
        // With a gap, each element starts a line at the inner indentation and the closing bracket
        // starts a line at the outer one. Gap "  " turns [1,2] into "[\n  1,\n  2\n]", and an
        // empty list stays "[]".
        if (!gap_.empty()) out += u"\n" + inner;
        // A slot whose value has no JSON form is written as null so the positions of later
        // elements are kept.
        if (!Write(v, Value::Int(static_cast<std::int32_t>(i)), elements[i], out, inner)) out += u"null";
      }
      if (!gap_.empty() && !elements.empty()) out += u"\n" + indent;
      out += u"]";
    } else {
      out += u"{";
      bool first = true;
      for (const auto& [name, value] : Properties(o)) {
        if (has_list_ && std::find(allowed_.begin(), allowed_.end(), name) == allowed_.end()) continue;
        std::u16string piece;
        // Each member is written into its own piece first, so one whose value has no JSON form is
        // skipped without leaving a stray comma or key.
        if (!Write(v, vm_.Str(name), value, piece, inner)) continue;
        if (!first) out += u",";
        first = false;
        if (!gap_.empty()) out += u"\n" + inner;
        out += Quote(name) + (gap_.empty() ? u":" : u": ") + piece;
      }
      if (!gap_.empty() && !first) out += u"\n" + indent;
      out += u"}";
    }
    stack_.pop_back();
    return true;
  }

 private:
  // Returns v's public function of that name. It gives undefined when the name is missing, the
  // value is not a function, or the lookup throws a script exception, which is swallowed.
  Value LookupMethod(const Value& v, const char16_t* name) {
    try {
      if (!vm_.HasProperty(v, Multiname::Qualified(vm_.public_ns(), vm_.Intern(name)))) return Value();
      const Value f = vm_.GetPublic(v, name);
      if (f.IsObject() && f.object->kind() == ObjectKind::kFunction) return f;
    } catch (const ScriptException&) {
    }
    return Value();
  }
  // Public variables and constants of the class in slot order, then its getters in the order
  // they were declared, then dynamic properties.
  std::vector<std::pair<std::u16string, Value>> Properties(Object* o) {
    std::vector<std::pair<std::u16string, Value>> out;
    // Declared traits are listed only for an object with traits whose class exists and is not
    // Object.
    if (Traits* traits = o->traits(); traits && o->klass() && o->klass() != vm_.object_class) {
      std::vector<std::pair<std::int32_t, const PropKey*>> slots, getters;
      for (const auto& [key, binding] : traits->bindings) {
        if (key.ns != vm_.public_ns()) continue;
        if (binding.kind == BindingKind::kSlot || binding.kind == BindingKind::kConst)
          slots.emplace_back(binding.slot, &key);
        else if (binding.kind == BindingKind::kAccessor && binding.getter >= 0)
          getters.emplace_back(binding.getter, &key);
      }
      // Sorting the (index, key) pairs orders variables by slot index and getters by vtable index.
      std::sort(slots.begin(), slots.end());
      std::sort(getters.begin(), getters.end());
      for (const auto& [slot, key] : slots) out.push_back({key->name->text(), o->slots()[slot]});
      // The getters are called here, so stringifying an object runs its getter code.
      for (const auto& [getter, key] : getters)
        out.push_back({key->name->text(), vm_.CallMethodEntry(traits->vtable[getter], Value::Obj(o), {})});
    }
    // Dynamic properties come through the 1-based enumeration; an index whose name reads undefined
    // is skipped.
    for (std::uint32_t i = 1; i <= o->EnumCount(); ++i) {
      const Value name = o->EnumName(vm_, i);
      if (name.IsUndefined()) continue;
      out.push_back({vm_.ToText(name), o->EnumValue(vm_, i)});
    }
    return out;
  }

  VM& vm_;
  Value replacer_;
  std::u16string gap_;
  bool has_list_ = false;
  std::vector<std::u16string> allowed_;
  std::vector<Object*> stack_;
};

// Builds the gap from the third argument and checks the replacer. It then writes the value under
// key "" of a fresh holder object.
Value Stringify(VM& vm, Value, Args args) {
  std::u16string gap;
  const Value space = Arg(args, 2);
  // A number gives that many spaces, clamped to 0..10, so 20 gives ten spaces and -3 none. A
  // string gives its first ten characters. Any other value leaves the gap empty, which means
  // compact output.
  if (space.IsNumeric()) {
    gap.assign(static_cast<std::size_t>(std::clamp(vm.ToInt32(space), 0, 10)), u' ');
  } else if (space.IsString()) {
    gap = space.string->text().substr(0, 10);
  }
  const Value replacer = Arg(args, 1);
  // Only null stands for no replacer: an undefined one given is refused like any other.
  if (args.size() > 1 && !replacer.IsNull() && !AsArray(replacer) &&
      !(replacer.IsObject() && replacer.object->kind() == ObjectKind::kFunction))
    vm.ThrowError(ErrorType::kTypeError, 1131);
  Stringifier stringifier(vm, replacer, gap);
  Object* holder = vm.NewObject();
  std::u16string out;
  if (!stringifier.Write(Value::Obj(holder), Value::Str(vm.Intern(u"")), Arg(args, 0), out, u"")) {
    // A function alone gives null, as Flash Player returns it.
    const Value value = Arg(args, 0);
    return value.IsObject() && value.object->kind() == ObjectKind::kFunction ? Value::Null() : Value();
  }
  return vm.Str(std::move(out));
}

// JSON cannot be constructed; trying throws ArgumentError 2012.
Object* NoInstances(VM& vm, ClassObject*) {
  vm.ThrowError(ErrorType::kArgumentError, 2012, {u"JSON$"});
}

}  // namespace

// parse and stringify are defined on the class object itself, so they are static methods of a
// final class.
void InstallJsonClass(VM& vm) {
  ClassObject* json = vm.DefineClass(u"", u"JSON", vm.object_class, NoInstances);
  json->is_final = true;
  vm.DefineMethod(json, u"parse", Parse);
  vm.DefineMethod(json, u"stringify", Stringify);
}

}  // namespace gleam::avm2

// The conversions and comparisons of ActionScript 3 values.
#include <cmath>

#include "player/avm2/builtins.h"
#include "player/avm2/vm.h"

namespace gleam::avm2 {

// Objects go through ToPrimitive with the number hint (valueOf tried first), and the primitive is
// converted again. Strings go to StringToNumber. undefined gives NaN and null gives 0.
double VM::ToNumber(const Value& v) {
  switch (v.tag) {
    case Tag::kUndefined: return std::nan("");
    case Tag::kNull: return 0;
    case Tag::kBoolean: return v.boolean ? 1 : 0;
    case Tag::kInt: return v.integer;
    case Tag::kNumber: return v.number;
    case Tag::kString: return StringToNumber(v.string->text());
    case Tag::kObject: return ToNumber(ToPrimitive(v, false));
  }
  // Reached only for a tag the switch does not list.
  return 0;
}

// NaN and both zeros are false. A string is false only when empty, so "0" and "false" are true.
// Every object is true.
bool VM::ToBoolean(const Value& v) {
  switch (v.tag) {
    case Tag::kUndefined:
    case Tag::kNull: return false;
    case Tag::kBoolean: return v.boolean;
    case Tag::kInt: return v.integer != 0;
    case Tag::kNumber: return !(v.number == 0 || std::isnan(v.number));
    case Tag::kString: return v.string->size() != 0;
    case Tag::kObject: return true;
  }
  return false;
}

String* VM::ToString(const Value& v) {
  switch (v.tag) {
    case Tag::kUndefined: return Intern(u"undefined");
    case Tag::kNull: return Intern(u"null");
    case Tag::kBoolean: return Intern(v.boolean ? u"true" : u"false");
    case Tag::kInt:
      // The digits 0 to 9 return interned one-character strings; for example, 7 gives u'0' + 7,
      // the text "7". Other ints, negatives included, get a fresh string on each call.
      if (v.integer >= 0 && v.integer < 10) return Intern(std::u16string(1, u'0' + v.integer));
      return NewString(NumberToString(v.integer));
    case Tag::kNumber: return NewString(NumberToString(v.number));
    case Tag::kString: return v.string;
    case Tag::kObject: {
      // Objects are converted with the string hint, so toString is tried before valueOf.
      const Value primitive = ToPrimitive(v, true);
      // A primitive conversion that still yields an object falls back to this fixed text.
      if (primitive.IsObject()) return Intern(u"[object Object]");
      return ToString(primitive);
    }
  }
  return Intern(u"");
}

// Non-objects are returned as they are. Dates always use the string hint. XML and XMLList go to
// XmlToPrimitive. Other objects try valueOf then toString, or the reverse for the string hint, and
// the first non-object result wins. If neither yields one, a TypeError naming the class is thrown.
Value VM::ToPrimitive(const Value& v, bool hint_string) {
  if (!v.IsObject()) return v;
  if (v.object->kind() == ObjectKind::kDate) hint_string = true;
  if (v.object->kind() == ObjectKind::kXml || v.object->kind() == ObjectKind::kXmlList) return XmlToPrimitive(*this, v);
  const char16_t* order[2] = {u"valueOf", u"toString"};
  if (hint_string) std::swap(order[0], order[1]);
  for (const char16_t* name : order) {
    if (v.object->kind() == ObjectKind::kProxy) {
      // A proxy is asked to call the method, as it is for any other call.
      const Value result = CallPublic(v, name, {});
      if (!result.IsObject()) return result;
      continue;
    }
    const Value method = GetPublic(v, name);
    // For ordinary objects the property must be a function object. A missing method, or a value of
    // any other kind, is skipped.
    if (method.IsObject() && (method.object->kind() == ObjectKind::kFunction)) {
      const Value result = Call(method, v, {});
      if (!result.IsObject()) return result;
    }
  }
  ThrowError(ErrorType::kTypeError, 1050, {ClassNameOf(v)});
}

// null and undefined throw different TypeErrors. Every other primitive returns nullptr, so callers
// must be ready for null.
Object* VM::ToObject(const Value& v) {
  if (v.IsObject()) return v.object;
  if (v.IsNull()) ThrowError(ErrorType::kTypeError, 1009);
  if (v.IsUndefined()) ThrowError(ErrorType::kTypeError, 1010);
  return nullptr;  // primitives are handled by their class's prototype where needed
}

// null reports "object", int and Number both report "number", XML kinds report "xml", and
// functions are recognised by their object kind.
std::u16string VM::TypeOf(const Value& v) {
  switch (v.tag) {
    case Tag::kUndefined: return u"undefined";
    case Tag::kNull: return u"object";
    case Tag::kBoolean: return u"boolean";
    case Tag::kInt:
    case Tag::kNumber: return u"number";
    case Tag::kString: return u"string";
    case Tag::kObject:
      if (v.object->kind() == ObjectKind::kFunction) return u"function";
      if (v.object->kind() == ObjectKind::kXml || v.object->kind() == ObjectKind::kXmlList) return u"xml";
      return u"object";
  }
  return u"undefined";
}

// int and Number compare by value, so int 1 and Number 1.0 are strictly equal. NaN is never equal,
// because double == is used. Strings compare by pointer first and then by text. Distinct objects
// fall to XmlEquals in strict mode.
bool VM::StrictEquals(const Value& a, const Value& b) {
  if (a.IsNumeric() && b.IsNumeric()) {
    if (a.tag == Tag::kInt && b.tag == Tag::kInt) return a.integer == b.integer;
    return a.AsDouble() == b.AsDouble();
  }
  if (a.tag != b.tag) return false;
  switch (a.tag) {
    case Tag::kUndefined:
    case Tag::kNull: return true;
    case Tag::kBoolean: return a.boolean == b.boolean;
    case Tag::kString: return a.string == b.string || a.string->text() == b.string->text();
    case Tag::kObject: {
      if (a.object == b.object) return true;
      return XmlEquals(*this, a, b, true);
    }
    // Numeric tags never reach here, since they are handled above.
    default: return false;
  }
}

// Cases are tried in order: numbers; same tag (strict, or loose XML); null against undefined; XML
// on either side; any other nullish operand (false); number against string via ToNumber; booleans
// as 0 or 1 retried; objects against strings or numbers via ToPrimitive. For example, "1" == true
// becomes "1" == 1, then 1 == 1, which is true.
bool VM::LooseEquals(const Value& a, const Value& b) {
  if (a.IsNumeric() && b.IsNumeric()) return a.AsDouble() == b.AsDouble();
  if (a.tag == b.tag) return StrictEquals(a, b) || (a.IsObject() && XmlEquals(*this, a, b, false));
  // Only null against undefined reaches this line, since equal tags returned above.
  if (a.IsNullish() && b.IsNullish()) return true;
  if (a.IsObject() && (a.object->kind() == ObjectKind::kXml || a.object->kind() == ObjectKind::kXmlList))
    return XmlEquals(*this, a, b, false);
  if (b.IsObject() && (b.object->kind() == ObjectKind::kXml || b.object->kind() == ObjectKind::kXmlList))
    return XmlEquals(*this, b, a, false);
  if (a.IsNullish() || b.IsNullish()) return false;
  if (a.IsNumeric() && b.IsString()) return a.AsDouble() == ToNumber(b);
  if (a.IsString() && b.IsNumeric()) return ToNumber(a) == b.AsDouble();
  if (a.tag == Tag::kBoolean) return LooseEquals(Value::Number(a.boolean ? 1 : 0), b);
  if (b.tag == Tag::kBoolean) return LooseEquals(a, Value::Number(b.boolean ? 1 : 0));
  if ((a.IsString() || a.IsNumeric()) && b.IsObject()) return LooseEquals(a, ToPrimitive(b, false));
  if (a.IsObject() && (b.IsString() || b.IsNumeric())) return LooseEquals(ToPrimitive(a, false), b);
  return false;
}

// When either side converts to NaN, *undefined_result is set and false is returned, so callers can
// tell "undefined" from "false". Two ints skip ToPrimitive. Two strings compare by UTF-16 code
// unit, so "B" < "a" is true.
bool VM::LessThan(const Value& a, const Value& b, bool* undefined_result) {
  *undefined_result = false;
  if (a.tag == Tag::kInt && b.tag == Tag::kInt) return a.integer < b.integer;
  const Value pa = ToPrimitive(a, false), pb = ToPrimitive(b, false);
  if (pa.IsString() && pb.IsString()) return pa.string->text() < pb.string->text();
  const double x = ToNumber(pa), y = ToNumber(pb);
  if (std::isnan(x) || std::isnan(y)) {
    *undefined_result = true;
    return false;
  }
  return x < y;
}

// If either side is empty, the other string is returned itself, with no allocation and no memory
// accounting.
String* VM::Concat(String* a, String* b) {
  if (a->size() == 0) return b;
  if (b->size() == 0) return a;
  // Both lengths are added to string_units_since_gc_, and CheckMemory runs before the joined text
  // is allocated.
  string_units_since_gc_ += a->size() + b->size();
  CheckMemory();
  std::u16string text;
  text.reserve(a->size() + b->size());
  text += a->text();
  text += b->text();
  return NewString(std::move(text));
}

Value VM::Add(const Value& a, const Value& b) {
  if (a.tag == Tag::kInt && b.tag == Tag::kInt) {
    // The sum is taken in 64 bits so it cannot wrap. For example, 2147483647 + 1 = 2147483648
    // exceeds INT32_MAX and becomes a Number.
    const std::int64_t sum = std::int64_t{a.integer} + b.integer;
    if (sum >= INT32_MIN && sum <= INT32_MAX) return Value::Int(static_cast<std::int32_t>(sum));
    return Value::Number(static_cast<double>(sum));
  }
  if (a.IsNumeric() && b.IsNumeric()) return Value::Number(a.AsDouble() + b.AsDouble());
  if (a.IsString() && b.IsString()) return Value::Str(Concat(a.string, b.string));
  // XML and XMLList concatenate into a list.
  auto is_xml = [](const Value& v) {
    return v.IsObject() && (v.object->kind() == ObjectKind::kXml || v.object->kind() == ObjectKind::kXmlList);
  };
  if (is_xml(a) && is_xml(b)) return XmlConcat(*this, a, b);
  // Both sides use the number hint. If either result is a string, both are stringified and joined,
  // so 1 + "2" gives "12". Otherwise the numbers are added, so true + 1 gives 2.
  const Value pa = ToPrimitive(a, false), pb = ToPrimitive(b, false);
  if (pa.IsString() || pb.IsString()) return Value::Str(Concat(ToString(pa), ToString(pb)));
  return Value::Numeric(ToNumber(pa) + ToNumber(pb));
}

// undefined and null have no class and give nullptr.
ClassObject* VM::ClassOf(const Value& v) {
  switch (v.tag) {
    case Tag::kBoolean: return boolean_class;
    case Tag::kInt: return int_class;
    case Tag::kNumber: return number_class;
    case Tag::kString: return string_class;
    case Tag::kObject: return v.object->klass();
    default: return nullptr;
  }
}

// A null klass accepts anything, and Object accepts anything but null and undefined. An int
// matches Number and int, and uint only when non-negative. A Number matches int only if it
// survives DoubleToInt32 unchanged and is not -0, so 3.0 matches and 3.5 and NaN do not. It
// matches uint when it is whole and within 0 to 4294967295.
bool VM::IsType(const Value& v, ClassObject* klass) {
  if (!klass) return true;
  if (klass == object_class) return !v.IsNullish();
  switch (v.tag) {
    case Tag::kUndefined:
    case Tag::kNull: return false;
    case Tag::kBoolean: return klass == boolean_class;
    case Tag::kInt:
      if (klass == number_class || klass == int_class) return true;
      if (klass == uint_class) return v.integer >= 0;
      return false;
    case Tag::kNumber: {
      if (klass == number_class) return true;
      const double d = v.number;
      if (klass == int_class)
        return d == static_cast<double>(DoubleToInt32(d)) && !(d == 0 && std::signbit(d));
      if (klass == uint_class) return d >= 0 && d <= 4294967295.0 && d == std::floor(d);
      return false;
    }
    case Tag::kString: return klass == string_class;
    case Tag::kObject: {
      ClassObject* own = v.object->klass();
      return own && own->IsSubclassOf(klass);
    }
  }
  return false;
}

// A class object itself is named by its full name plus "$". Activation objects without a class
// read "global".
std::u16string VM::ClassNameOf(const Value& v) {
  switch (v.tag) {
    case Tag::kUndefined: return u"undefined";
    case Tag::kNull: return u"null";
    case Tag::kBoolean: return u"Boolean";
    case Tag::kInt:
    case Tag::kNumber: return u"Number";
    case Tag::kString: return u"String";
    case Tag::kObject:
      if (v.object->kind() == ObjectKind::kClass)
        return static_cast<ClassObject*>(v.object)->full_name + u"$";
      if (v.object->klass()) return v.object->klass()->full_name;
      if (v.object->kind() == ObjectKind::kActivation) return u"global";
      return u"Object";
  }
  return u"Object";
}

// Replaces the first "::" with "."; for example, "flash.display::Sprite" becomes
// "flash.display.Sprite". A name without "::" is returned unchanged.
static std::u16string Dotted(const std::u16string& name) {
  const std::size_t colons = name.find(u"::");
  if (colons == std::u16string::npos) return name;
  std::u16string out = name.substr(0, colons);
  out.push_back(u'.');
  out.append(name, colons + 2, std::u16string::npos);
  return out;
}

// int, uint, Number and Boolean targets always convert and never throw. String turns null or
// undefined into null and stringifies everything else. That check comes before the general nullish
// rule, which makes every other target give null. Object passes values through, instances of klass
// pass, and any other value throws a TypeError.
Value VM::Coerce(const Value& v, ClassObject* klass) {
  if (!klass) return v;
  if (klass == int_class) return Value::Int(ToInt32(v));
  if (klass == uint_class) return Value::Uint(ToUint32(v));
  // A value already tagged Number is returned as is; an int is re-tagged as a Number.
  if (klass == number_class) return v.tag == Tag::kNumber ? v : Value::Number(ToNumber(v));
  if (klass == boolean_class) return Value::Bool(ToBoolean(v));
  if (klass == string_class) return v.IsNullish() ? Value::Null() : Value::Str(ToString(v));
  if (v.IsNullish()) return Value::Null();
  if (klass == object_class) return v;
  if (IsType(v, klass)) return v;
  // Describes the value for the error: classes by their dotted name, other objects as class name
  // plus "@" plus ObjectId, strings in quotes, and other primitives by ToText.
  std::u16string from;
  if (v.IsObject()) {
    from = v.object->kind() == ObjectKind::kClass ? Dotted(ClassNameOf(v))
                                                  : ClassNameOf(v) + u"@" + ObjectId(v.object);
  } else {
    // A primitive is shown by its value, a string in quotes.
    from = v.IsString() ? u"\"" + v.string->text() + u"\"" : ToText(v);
  }
  ThrowError(ErrorType::kTypeError, 1034, {from, Dotted(klass->full_name)});
}

// A resolved class is cached in type.resolved. A TypeRef without a name returns its resolved
// pointer unchanged. An unknown name throws a ReferenceError. A definition that is not a class
// returns nullptr without caching, so it is looked up again on every call.
ClassObject* VM::ResolveType(TypeRef& type) {
  if (type.resolved || !type.name) return type.resolved;
  Multiname mn;
  mn.name = type.name;
  mn.ns = type.ns;
  mn.ns_count = type.ns_count;
  Object* holder = FindDefinition(mn);
  if (!holder) ThrowError(ErrorType::kReferenceError, 1065, {type.name->text()});
  const Value value = GetProperty(Value::Obj(holder), mn);
  if (!value.IsObject() || value.object->kind() != ObjectKind::kClass) return nullptr;
  type.resolved = static_cast<ClassObject*>(value.object);
  return type.resolved;
}

// A type that resolves to nullptr leaves `v` untouched, because Coerce returns its input for a
// null class.
Value VM::CoerceToType(const Value& v, TypeRef& type) {
  if (type.is_any()) return v;
  return Coerce(v, ResolveType(type));
}

}  // namespace gleam::avm2

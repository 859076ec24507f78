// Object, Class, Function, the top-level functions, and the helpers that define natives.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "player/avm2/builtins.h"

namespace gleam::avm2 {

// Formats the object's address, shifted right by four and cut to unsigned, as at least eight
// lowercase hex digits.
std::u16string ObjectId(const Object* object) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%08x",
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(object) >> 4));
  return Utf8ToUtf16(buffer);
}

// null gives "null" and undefined gives "void". A class gives its own full name, a number is
// judged by its value, and any other value gives its class's full name or "Object".
std::u16string QualifiedClassName(VM& vm, const Value& v) {
  if (v.IsNull()) return u"null";
  if (v.IsUndefined()) return u"void";
  if (v.IsObject() && v.object->kind() == ObjectKind::kClass)
    return static_cast<ClassObject*>(v.object)->full_name;
  // Flash Player keeps whole numbers of 29 bits as int and all others as Number.
  if (v.IsNumeric()) {
    const double d = v.AsDouble();
    // 5.0 gives "int" while 5.5, -0 and 3e8 give "Number", whichever way the value is stored.
    if (d == std::floor(d) && d >= -268435456.0 && d <= 268435455.0 && !(d == 0 && std::signbit(d)))
      return u"int";
    return u"Number";
  }
  ClassObject* klass = vm.ClassOf(v);
  return klass ? klass->full_name : u"Object";
}

// A class prints its short name, as "[class Foo]". Activation and global objects both print
// "[object global]", and any other value prints its class's short name or Object.
std::u16string ObjectToString(VM& vm, const Value& v) {
  if (v.IsObject() && v.object->kind() == ObjectKind::kClass)
    return u"[class " + static_cast<ClassObject*>(v.object)->qname.name->text() + u"]";
  ClassObject* klass = vm.ClassOf(v);
  if (v.IsObject() && v.object->kind() == ObjectKind::kActivation) return u"[object global]";
  if (v.IsObject() && v.object->kind() == ObjectKind::kGlobal) return u"[object global]";
  return u"[object " + (klass ? klass->qname.name->text() : std::u16string(u"Object")) + u"]";
}

namespace {

// Getter behind Class.prototype; a receiver that is not a class gives undefined.
Value ClassPrototype(VM& vm, Value self, Args) {
  if (self.IsObject() && self.object->kind() == ObjectKind::kClass)
    return Value::Obj(static_cast<ClassObject*>(self.object)->prototype);
  (void)vm;
  return Value();
}

}  // namespace

// --- defining natives ---

ClassObject* VM::DefineClass(const std::u16string& package, const std::u16string& name,
                             ClassObject* super_class, NativeAlloc alloc) {
  // While Object and Class are being made, object_class, class_class and builtin_global are still
  // null. The prototype is then left uninitialised, the statics get no parent and no global
  // constant is added; InstallBuiltins sets these up by hand afterwards.
  ClassObject* klass = heap_.Make<ClassObject>();
  klass->qname = PropKey{GetNamespace(NamespaceKind::kPackage, package), Intern(name)};
  klass->full_name = package.empty() ? name : package + u"::" + name;
  klass->super_class = super_class;
  klass->alloc = alloc;
  // Instance traits inherit from the superclass's, and the superclass's interfaces are copied
  // below.
  klass->instance_traits = NewTraits(super_class ? super_class->instance_traits : nullptr);
  klass->prototype = heap_.Make<Object>();
  if (object_class) {
    // The prototype chains to the superclass's prototype, or to Object's when there is no
    // superclass.
    klass->prototype->Init(object_class, object_class->instance_traits,
                           super_class ? super_class->prototype : object_class->prototype);
  }
  klass->prototype->dynamic().Set(Intern(u"constructor"), Value::Obj(klass), false);
  if (super_class) klass->interfaces = super_class->interfaces;
  Traits* statics = NewTraits(class_class ? class_class->instance_traits : nullptr);
  klass->Init(class_class, statics, class_class ? class_class->prototype : nullptr);
  klass->set_dynamic(false);
  klass->is_sealed = true;
  if (builtin_global) DefineConstant(builtin_global, name, Value::Obj(klass));
  // For a packaged class, the global binding is moved from the public-namespace key to the class's
  // package key.
  if (builtin_global && !package.empty()) {
    // Constants are keyed by the public namespace above; re-key to the class's package.
    Traits* traits = builtin_global->traits();
    const PropKey public_key{public_ns_, Intern(name)};
    Binding binding = traits->bindings[public_key];
    traits->bindings.erase(public_key);
    traits->bindings[klass->qname] = binding;
  }
  return klass;
}

// The slot info goes to the traits and the value to the object's own slot list, so the binding's
// index (size - 1) names the same position in both; the two lists must stay parallel.
void VM::DefineConstant(Object* target, const std::u16string& name, const Value& value) {
  Traits* traits = target->traits();
  SlotInfo slot;
  slot.key = PropKey{public_ns_, Intern(name)};
  slot.initial = value;
  traits->slots.push_back(slot);
  target->slots().push_back(value);
  traits->bindings[slot.key] =
      Binding{BindingKind::kConst, static_cast<std::int32_t>(traits->slots.size() - 1)};
}

// Each method becomes a vtable entry bound under the public name, and the trailing int is ignored.
// Defining on a class object makes a static method.
void VM::DefineMethod(Object* target, const std::u16string& name, NativeFn fn, int) {
  Traits* traits = target->traits();
  const PropKey key{public_ns_, Intern(name)};
  traits->vtable.push_back(MethodEntry{nullptr, nullptr, fn, nullptr});
  traits->method_keys.push_back(key);
  Binding binding{BindingKind::kMethod};
  binding.method = static_cast<std::int32_t>(traits->vtable.size() - 1);
  traits->bindings[key] = binding;
}

// A prototype method is a function object stored as a dynamic property of the prototype; length
// becomes the function's reported length.
void VM::DefineProtoMethod(ClassObject* klass, const std::u16string& name, NativeFn fn, int length) {
  klass->prototype->dynamic().Set(Intern(name), Value::Obj(NewFunction(fn, name, length)), false);
}

// The getter and the setter each take their own vtable entry, both recorded under the same key,
// and a missing one leaves that index of the binding unassigned. is_static picks the class
// object's traits instead of the instance traits.
void VM::DefineAccessor(ClassObject* klass, const std::u16string& name, NativeFn getter, NativeFn setter,
                        bool is_static) {
  Traits* traits = is_static ? klass->traits() : klass->instance_traits;
  const PropKey key{public_ns_, Intern(name)};
  Binding binding{BindingKind::kAccessor};
  if (getter) {
    traits->vtable.push_back(MethodEntry{nullptr, nullptr, getter, nullptr});
    traits->method_keys.push_back(key);
    binding.getter = static_cast<std::int32_t>(traits->vtable.size() - 1);
  }
  if (setter) {
    traits->vtable.push_back(MethodEntry{nullptr, nullptr, setter, nullptr});
    traits->method_keys.push_back(key);
    binding.setter = static_cast<std::int32_t>(traits->vtable.size() - 1);
  }
  traits->bindings[key] = binding;
}

void VM::DefineGlobalFunction(const std::u16string& package, const std::u16string& name, NativeFn fn,
                              int length) {
  // Each function becomes a global constant, and a non-empty package moves its binding to that
  // package's key, as DefineClass does.
  DefineConstant(builtin_global, name, Value::Obj(NewFunction(fn, name, length)));
  if (!package.empty()) {
    Traits* traits = builtin_global->traits();
    const PropKey public_key{public_ns_, Intern(name)};
    Binding binding = traits->bindings[public_key];
    traits->bindings.erase(public_key);
    traits->bindings[PropKey{GetNamespace(NamespaceKind::kPackage, package), Intern(name)}] = binding;
  }
}

// Object, Class, the global and Function must exist before the Install calls, which define natives
// on them and read object_class and function_class.
void VM::InstallBuiltins() {
  // Object and Class first, by hand: every other class refers to them.
  object_class = DefineClass(u"", u"Object", nullptr);
  // Object.prototype is the root of every prototype chain, so it has no class, traits or proto.
  object_class->prototype->Init(nullptr, nullptr, nullptr);
  object_class->prototype->dynamic().Set(Intern(u"constructor"), Value::Obj(object_class), false);
  object_class->is_sealed = false;
  class_class = DefineClass(u"", u"Class", object_class);
  class_class->prototype->Init(object_class, object_class->instance_traits, object_class->prototype);
  class_class->prototype->dynamic().Set(Intern(u"constructor"), Value::Obj(class_class), false);
  DefineAccessor(class_class, u"prototype", ClassPrototype, nullptr);
  // Object and Class were made while class_class was null or unfinished, so their statics are
  // rebuilt here with Class's instance traits as parent.
  for (ClassObject* klass : {object_class, class_class}) {
    Traits* statics = NewTraits(class_class->instance_traits);
    klass->Init(class_class, statics, class_class->prototype);
    klass->set_dynamic(false);
  }
  builtin_global = heap_.Make<Object>(ObjectKind::kGlobal);
  builtin_global->Init(object_class, NewTraits(nullptr), object_class->prototype);
  // builtin_global did not exist when Object and Class were defined, so their globals are added
  // here.
  DefineConstant(builtin_global, u"Object", Value::Obj(object_class));
  DefineConstant(builtin_global, u"Class", Value::Obj(class_class));
  function_class = DefineClass(u"", u"Function", object_class);
  // Function, like Object, is unsealed, unlike the other classes DefineClass makes.
  function_class->is_sealed = false;
  InstallObjectClasses(*this);
  InstallErrorClasses(*this);
  InstallNumberClasses(*this);
  InstallStringClass(*this);
  InstallArrayClass(*this);
  InstallVectorClasses(*this);
  InstallDateClass(*this);
  InstallRegExpClass(*this);
  InstallJsonClass(*this);
  InstallXmlClasses(*this);
  InstallUtilsPackage(*this);
  InstallByteArrayClass(*this);
  InstallDisplayStubs(*this);
}

namespace {

// Arguments are converted to text and joined with single spaces.
Value Trace(VM& vm, Value, Args args) {
  std::u16string line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) line += u" ";
    line += vm.ToText(args[i]);
  }
  // The output's lines end in "\n": each carriage return becomes one.
  std::replace(line.begin(), line.end(), u'\r', u'\n');
  vm.Trace(line);
  return Value();
}

// Builds a public multiname from the text of name but keeps the value itself in key, so an object
// whose own key lookup works by value can use it.
Multiname PublicName(VM& vm, const Value& name) {
  Multiname mn = Multiname::Qualified(vm.public_ns(), vm.Intern(vm.ToString(name)));
  mn.has_key = true;
  mn.key = name;
  return mn;
}

// The name argument of hasOwnProperty and propertyIsEnumerable is a String: an object given
// names the text it converts to, never the object itself (as a Dictionary key).
Multiname NameArgument(VM& vm, Args args) {
  return PublicName(vm, Value::Str(vm.ToString(Arg(args, 0))));
}

// Lookup order is the declared traits binding, then the object's own key lookup, which answers
// only when it handles the key, then dynamic properties. A primitive is checked against its
// class's instance traits alone, and null or undefined give false.
Value HasOwnProperty(VM& vm, Value self, Args args) {
  if (self.IsNullish()) return Value::Bool(false);
  const Multiname mn = NameArgument(vm, args);
  if (!self.IsObject()) return Value::Bool(vm.FindBinding(vm.ClassOf(self)->instance_traits, mn) != nullptr);
  Object* o = self.object;
  if (vm.FindBinding(o->traits(), mn)) return Value::Bool(true);
  bool has = false;
  if (o->HasKey(vm, mn.key, &has)) return Value::Bool(has);
  if (DynamicProperties* dyn = o->dynamic_if_any()) return Value::Bool(dyn->Find(mn.name) != nullptr);
  return Value::Bool(false);
}

// Declared traits members are never reported as enumerable; only keys the object's own lookup
// handles and dynamic entries can be.
Value PropertyIsEnumerable(VM& vm, Value self, Args args) {
  if (!self.IsObject()) return Value::Bool(false);
  const Multiname mn = NameArgument(vm, args);
  // A vector's elements are not enumerable properties.
  if (self.object->kind() == ObjectKind::kVector) return Value::Bool(false);
  bool has = false;
  if (self.object->HasKey(vm, mn.key, &has)) return Value::Bool(has);
  if (DynamicProperties* dyn = self.object->dynamic_if_any())
    if (DynamicProperty* entry = dyn->FindEntry(mn.name)) return Value::Bool(entry->enumerable);
  return Value::Bool(false);
}

// Only changes an existing dynamic entry; an unknown name is ignored and nothing is created.
Value SetPropertyIsEnumerable(VM& vm, Value self, Args args) {
  if (!self.IsObject()) return Value();
  const Multiname mn = PublicName(vm, Arg(args, 0));
  if (DynamicProperties* dyn = self.object->dynamic_if_any())
    if (DynamicProperty* entry = dyn->FindEntry(mn.name)) entry->enumerable = vm.ToBoolean(Arg(args, 1));
  return Value();
}

// The walk starts at v's prototype, so an object is never its own prototype here; non-object
// arguments give false.
Value IsPrototypeOf(VM&, Value self, Args args) {
  const Value v = Arg(args, 0);
  if (!self.IsObject() || !v.IsObject()) return Value::Bool(false);
  for (Object* p = v.object->proto(); p; p = p->proto())
    if (p == self.object) return Value::Bool(true);
  return Value::Bool(false);
}

Value ObjectToStringNative(VM& vm, Value self, Args) {
  return vm.Str(ObjectToString(vm, self));
}
Value ObjectValueOf(VM&, Value self, Args) {
  return self;
}

// Object(x) returns x itself for any other value, primitives included; null or undefined gives a
// fresh empty object.
Value ObjectCall(VM& vm, ClassObject*, Args args) {
  const Value v = Arg(args, 0);
  if (v.IsNullish()) return Value::Obj(vm.NewObject());
  return v;
}

// The prototype object is created on first read, with a constructor property pointing back to the
// function, and then kept.
Value FunctionPrototype(VM& vm, Value self, Args) {
  if (!self.IsObject() || self.object->kind() != ObjectKind::kFunction) return Value();
  auto* fn = static_cast<FunctionObject*>(self.object);
  if (!fn->prototype_object) {
    fn->prototype_object = vm.NewObject();
    fn->prototype_object->dynamic().Set(vm.Intern(u"constructor"), self, false);
  }
  return Value::Obj(fn->prototype_object);
}

Value SetFunctionPrototype(VM&, Value self, Args args) {
  if (self.IsObject() && self.object->kind() == ObjectKind::kFunction) {
    const Value v = Arg(args, 0);
    // A non-object value clears the prototype, so the next read creates a fresh one.
    static_cast<FunctionObject*>(self.object)->prototype_object = v.IsObject() ? v.object : nullptr;
  }
  return Value();
}

Value FunctionLength(VM&, Value self, Args) {
  if (self.IsObject() && self.object->kind() == ObjectKind::kFunction)
    return Value::Int(static_cast<FunctionObject*>(self.object)->Length());
  return Value::Int(0);
}

Value FunctionCall(VM& vm, Value self, Args args) {
  const Value receiver = Arg(args, 0);
  // The first argument is the receiver and the rest are passed on; with one or no argument the
  // call gets none.
  return vm.Call(self, receiver, args.size() > 1 ? args.subspan(1) : Args());
}

Value FunctionApply(VM& vm, Value self, Args args) {
  const Value receiver = Arg(args, 0);
  const Value list = Arg(args, 1);
  // null or undefined passes no arguments; any other non-array throws TypeError 1116.
  if (list.IsNullish()) return vm.Call(self, receiver, {});
  ArrayObject* array = AsArray(list);
  if (!array) vm.ThrowError(ErrorType::kTypeError, 1116);
  // The call gets its own copy of the elements, so a callee that changes the array does not
  // disturb the arguments it was given.
  const std::vector<Value> copy = array->values;
  return vm.Call(self, receiver, copy);
}

// Every function prints the same fixed text.
Value FunctionToString(VM& vm, Value, Args) {
  return vm.Str(u"function Function() {}");
}

// Function() with no arguments gives a new function that returns undefined; any argument throws
// EvalError 1066.
Value FunctionCallAsClass(VM& vm, ClassObject*, Args args) {
  if (!args.empty()) vm.ThrowError(ErrorType::kEvalError, 1066);
  return Value::Obj(vm.NewFunction([](VM&, Value, Args) { return Value(); }, u"", 0));
}

// --- top-level functions ---

Value IsNaN(VM& vm, Value, Args args) {
  return Value::Bool(std::isnan(vm.ToNumber(Arg(args, 0))));
}
Value IsFinite(VM& vm, Value, Args args) {
  return Value::Bool(std::isfinite(vm.ToNumber(Arg(args, 0))));
}

Value ParseInt(VM& vm, Value, Args args) {
  // Leading whitespace, including no-break space, vertical tab and form feed, is skipped, then one
  // optional sign is read.
  const std::u16string text = vm.ToText(Arg(args, 0));
  int radix = args.size() > 1 ? vm.ToInt32(args[1]) : 0;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                             text[i] == 0xA0 || text[i] == '\v' || text[i] == '\f'))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Without a radix, "0x" selects 16 and skips the prefix, and a 0 with more text after it selects
  // 8; otherwise the radix is 10. So "0x1F" gives 31, "012" gives 10, and "0" alone is read as
  // decimal.
  if (radix == 0) {
    radix = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
      radix = 16;
      i += 2;
    } else if (i + 1 < text.size() && text[i] == '0') {
      radix = 8;  // Flash reads a leading zero as octal
    }
  } else if (radix == 16 && i + 1 < text.size() && text[i] == '0' &&
             (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    // A "0x" prefix is skipped too when radix 16 is given.
    i += 2;
  }
  if (radix < 2 || radix > 36) return Value::Number(std::nan(""));
  double result = 0;
  bool any = false;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    // 99 marks a character that is no letter or digit; it exceeds every radix, so it ends the
    // digits like an out-of-range letter, and "12px" gives 12.
    int digit = 99;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'z')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z')
      digit = c - 'A' + 10;
    if (digit >= radix) break;
    result = result * radix + digit;
    any = true;
  }
  // No digit read at all gives NaN.
  if (!any) return Value::Number(std::nan(""));
  return Value::Numeric(negative ? -result : result);
}

// Skips a narrower whitespace set than parseInt, then converts only the numeric prefix, so "
// 3.5e+2px" reads "3.5e+2".
Value ParseFloat(VM& vm, Value, Args args) {
  const std::u16string text = vm.ToText(Arg(args, 0));
  std::size_t i = 0;
  while (i < text.size() &&
         (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' || text[i] == 0xA0))
    ++i;
  std::u16string best;
  // The longest prefix that reads as a decimal literal.
  std::size_t end = i;
  if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
  // A sign followed by Infinity gives the signed infinity; text[i] is the sign character when one
  // is present.
  if (text.compare(end, 8, u"Infinity") == 0) return Value::Number(text[i] == '-' ? -INFINITY : INFINITY);
  std::size_t digits_end = end;
  bool digits = false;
  while (digits_end < text.size() && text[digits_end] >= '0' && text[digits_end] <= '9')
    ++digits_end, digits = true;
  if (digits_end < text.size() && text[digits_end] == '.') {
    ++digits_end;
    while (digits_end < text.size() && text[digits_end] >= '0' && text[digits_end] <= '9')
      ++digits_end, digits = true;
  }
  // At least one digit, before or after the point, is required, so "." and "-" give NaN.
  if (!digits) return Value::Number(std::nan(""));
  std::size_t exp_end = digits_end;
  if (exp_end < text.size() && (text[exp_end] == 'e' || text[exp_end] == 'E')) {
    std::size_t k = exp_end + 1;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
    const std::size_t start = k;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k;
    // An exponent without digits is left out, so "1e" and "1e+" read as "1".
    if (k > start) exp_end = k;
  }
  return Value::Numeric(StringToNumber(text.substr(i, exp_end - i)));
}

bool Unreserved(char16_t c, const char* extra) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  for (const char* p = extra; *p; ++p)
    if (c == static_cast<char16_t>(*p)) return true;
  return false;
}

// The text is encoded as UTF-8 first. Each byte that is neither an ASCII letter or digit nor one
// of keep becomes %XX in uppercase hex, so "é" gives "%C3%A9" and a space "%20".
std::u16string Encode(VM& vm, const std::u16string& text, const char* keep) {
  std::u16string out;
  const std::string utf8 = Utf16ToUtf8(text);
  static const char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80 && Unreserved(byte, keep)) {
      out.push_back(byte);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    }
  }
  (void)vm;
  return out;
}

int HexValue(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Escaped bytes are gathered and decoded as UTF-8 together when a literal character, a reserved
// escape or the end arrives, so a character spread over "%C3%A9" comes back whole. A "%" without
// two hex digits after it throws URIError 1052 naming the function.
std::u16string Decode(VM& vm, const std::u16string& text, const char* reserved, const char16_t* function) {
  std::string bytes;
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += Utf8ToUtf16(bytes);
      bytes.clear();
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size() + 0 || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0)
      vm.ThrowError(ErrorType::kURIError, 1052, {function});
    const int byte = HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]);
    // An escape for a reserved ASCII character keeps its three original characters: decodeURI
    // leaves "%2F" as is, while decodeURIComponent, with no reserved set, decodes it.
    if (byte < 0x80 && std::string(reserved).find(static_cast<char>(byte)) != std::string::npos) {
      out += Utf8ToUtf16(bytes);
      bytes.clear();
      out += text.substr(i, 3);
    } else {
      bytes.push_back(static_cast<char>(byte));
    }
    i += 2;
  }
  out += Utf8ToUtf16(bytes);
  return out;
}

// A String parameter with the default "undefined": a missing argument reads "undefined",
// an undefined or null one is coerced to null and reads "null".
std::u16string UriArg(VM& vm, Args args) {
  if (args.empty()) return u"undefined";
  return args[0].IsNullish() ? u"null" : vm.ToText(args[0]);
}

Value EncodeUri(VM& vm, Value, Args args) {
  return vm.Str(Encode(vm, UriArg(vm, args), "-_.!~*'();/?:@&=+$,#"));
}
Value EncodeUriComponent(VM& vm, Value, Args args) {
  return vm.Str(Encode(vm, UriArg(vm, args), "-_.!~*'()"));
}
Value DecodeUri(VM& vm, Value, Args args) {
  return vm.Str(Decode(vm, UriArg(vm, args), ";/?:@&=+$,#", u"decodeURI"));
}
Value DecodeUriComponent(VM& vm, Value, Args args) {
  return vm.Str(Decode(vm, UriArg(vm, args), "", u"decodeURIComponent"));
}

// Works on UTF-16 units, not UTF-8 bytes. Units below 0x80 that are letters, digits or listed
// characters are kept; other units below 0x100 become %XX and the rest %uXXXX, so U+00E9 gives
// "%E9" and U+20AC gives "%u20AC".
Value Escape(VM& vm, Value, Args args) {
  const std::u16string text = UriArg(vm, args);
  std::u16string out;
  static const char kHex[] = "0123456789ABCDEF";
  for (char16_t c : text) {
    if (c < 0x80 && Unreserved(c, "@-_.*+/")) {
      out.push_back(c);
    } else if (c < 0x100) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out += u"%u";
      for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(c >> shift) & 15]);
    }
  }
  return vm.Str(out);
}

Value Unescape(VM& vm, Value, Args args) {
  const std::u16string text = UriArg(vm, args);
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // %uXXXX is tried first and needs four hex digits; failing that, %XX is tried, and any other
    // "%" is copied as a literal.
    if (text[i] == '%' && i + 5 < text.size() + 0 && text[i + 1] == 'u') {
      int v = 0;
      bool ok = true;
      for (int k = 2; k < 6; ++k) {
        const int h = HexValue(text[i + k]);
        // A bad digit clears ok, so the partial value is thrown away and the two-digit form is
        // tried next.
        if (h < 0) ok = false;
        v = v * 16 + h;
      }
      if (ok) {
        out.push_back(static_cast<char16_t>(v));
        i += 5;
        continue;
      }
    }
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char16_t>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
      continue;
    }
    out.push_back(text[i]);
  }
  return vm.Str(out);
}

}  // namespace

// Needs object_class and function_class, which InstallBuiltins creates before calling this.
void InstallObjectClasses(VM& vm) {
  ClassObject* object = vm.object_class;
  object->native_call = ObjectCall;
  vm.DefineProtoMethod(object, u"hasOwnProperty", HasOwnProperty, 1);
  vm.DefineProtoMethod(object, u"propertyIsEnumerable", PropertyIsEnumerable, 1);
  vm.DefineProtoMethod(object, u"setPropertyIsEnumerable", SetPropertyIsEnumerable, 2);
  vm.DefineProtoMethod(object, u"isPrototypeOf", IsPrototypeOf, 1);
  vm.DefineProtoMethod(object, u"toString", ObjectToStringNative, 0);
  vm.DefineProtoMethod(object, u"toLocaleString", ObjectToStringNative, 0);
  vm.DefineProtoMethod(object, u"valueOf", ObjectValueOf, 0);
  vm.DefineConstant(object, u"length", Value::Int(1));

  ClassObject* function = vm.function_class;
  function->native_call = FunctionCallAsClass;
  vm.DefineAccessor(function, u"prototype", FunctionPrototype, SetFunctionPrototype);
  vm.DefineAccessor(function, u"length", FunctionLength, nullptr);
  vm.DefineProtoMethod(function, u"call", FunctionCall, 1);
  vm.DefineProtoMethod(function, u"apply", FunctionApply, 2);
  vm.DefineProtoMethod(function, u"toString", FunctionToString, 0);
  vm.DefineProtoMethod(function, u"toLocaleString", FunctionToString, 0);

  vm.DefineGlobalFunction(u"", u"trace", Trace, 1);
  vm.DefineGlobalFunction(u"", u"isNaN", IsNaN, 1);
  vm.DefineGlobalFunction(u"", u"isFinite", IsFinite, 1);
  vm.DefineGlobalFunction(u"", u"parseInt", ParseInt, 2);
  vm.DefineGlobalFunction(u"", u"parseFloat", ParseFloat, 1);
  vm.DefineGlobalFunction(u"", u"encodeURI", EncodeUri, 1);
  vm.DefineGlobalFunction(u"", u"encodeURIComponent", EncodeUriComponent, 1);
  vm.DefineGlobalFunction(u"", u"decodeURI", DecodeUri, 1);
  vm.DefineGlobalFunction(u"", u"decodeURIComponent", DecodeUriComponent, 1);
  vm.DefineGlobalFunction(u"", u"escape", Escape, 1);
  vm.DefineGlobalFunction(u"", u"unescape", Unescape, 1);
  // NaN, Infinity and undefined become constants of the global object.
  vm.DefineConstant(vm.builtin_global, u"NaN", Value::Number(std::nan("")));
  vm.DefineConstant(vm.builtin_global, u"Infinity", Value::Number(INFINITY));
  vm.DefineConstant(vm.builtin_global, u"undefined", Value());
}

}  // namespace gleam::avm2

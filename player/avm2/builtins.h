#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "player/avm2/vm.h"

namespace gleam::avm2 {

// Installers of the native library, one per group of classes.
void InstallObjectClasses(VM& vm);  // Object, Class, Function, global functions
void InstallNumberClasses(VM& vm);  // Boolean, Number, int, uint, Math
void InstallStringClass(VM& vm);
void InstallArrayClass(VM& vm);
void InstallVectorClasses(VM& vm);
void InstallErrorClasses(VM& vm);
void InstallDateClass(VM& vm);
void InstallRegExpClass(VM& vm);
void InstallJsonClass(VM& vm);
void InstallXmlClasses(VM& vm);    // Namespace, QName, XML, XMLList
void InstallUtilsPackage(VM& vm);  // flash.utils
void InstallByteArrayClass(VM& vm);
void InstallDisplayStubs(VM& vm);  // the few flash.* classes movies need to start

// Arguments with defaults.
inline Value Arg(Args args, std::size_t i) {
  return i < args.size() ? args[i] : Value();
}

// A short hexadecimal id for an object, as Flash shows in coercion messages.
std::u16string ObjectId(const Object* object);
// "[object ClassName]" for plain objects.
std::u16string ObjectToString(VM& vm, const Value& v);
// The name of a class with "::" between package and name, as getQualifiedClassName gives.
std::u16string QualifiedClassName(VM& vm, const Value& v);

// Arrays: a dense part from index 0, where a missing element is a hole, and the elements
// far beyond it, sorted by index. The length may run past both (trailing holes).
class ArrayObject : public Object {
 public:
  ArrayObject() : Object(ObjectKind::kArray) {}
  std::vector<Value> values;                            // elements 0..values.size()-1; a hole is ArrayHole()
  std::vector<std::pair<std::uint32_t, Value>> sparse;  // elements beyond `values`, by index

  std::uint32_t Length() const { return std::max(static_cast<std::uint32_t>(values.size()), length_); }
  void SetLength(std::uint32_t length);
  // The array's own element, or null for a hole.
  const Value* Own(std::uint32_t index) const;
  void Put(std::uint32_t index, const Value& value);
  void Remove(std::uint32_t index);
  // The element as a script reads it: the array's own, else its prototypes'. `present`
  // tells a hole that no prototype fills apart from a stored undefined.
  Value Element(VM& vm, std::uint32_t index, bool* present = nullptr);
  // The own elements in index order.
  std::vector<std::pair<std::uint32_t, Value>> Entries() const;
  // Replaces the contents with `entries` (in index order, all below `length`).
  void Assign(const std::vector<std::pair<std::uint32_t, Value>>& entries, std::uint32_t length);

  bool GetKey(VM& vm, const Value& key, Value* out) override;
  bool SetKey(VM& vm, const Value& key, const Value& value) override;
  bool HasKey(VM& vm, const Value& key, bool* has) override;
  bool DeleteKey(VM& vm, const Value& key, bool* deleted) override;
  std::uint32_t EnumCount() const override;
  Value EnumName(VM& vm, std::uint32_t index) override;
  Value EnumValue(VM& vm, std::uint32_t index) override;
  void Trace(Tracer& tracer) const override;

 private:
  std::uint32_t length_ = 0;
};
// The marker of a missing element in an array's dense part: undefined to everyone else.
inline Value ArrayHole() {
  Value v;
  v.integer = 0x686F6C65;
  return v;
}
inline bool IsArrayHole(const Value& v) {
  return v.tag == Tag::kUndefined && v.integer == 0x686F6C65;
}
ArrayObject* AsArray(const Value& v);
// The array index a key names, if it is one (a whole number below 2^32 - 1).
bool ArrayIndex(VM& vm, const Value& key, std::uint32_t* index);
std::u16string JoinArray(VM& vm, const std::vector<Value>& values, const std::u16string& separator);

// Vectors.
ClassObject* MakeVectorClass(VM& vm, ClassObject* element);
// The values of a Vector, or null for other values.
std::vector<Value>* VectorValuesOf(const Value& value);

// The storage of a ByteArray (all null for other values), for native classes that read and
// write bytes.
struct ByteArrayView {
  std::vector<std::uint8_t>* bytes = nullptr;
  std::size_t* position = nullptr;
  bool little_endian = false;
};
ByteArrayView ByteArrayOf(const Value& value);

// Namespaces and qualified names.
struct QNameParts {
  const Namespace* ns = nullptr;  // null: any namespace
  String* name = nullptr;
  bool attribute = false;  // the name of an attribute (XML's name() of one)
};
Value MakeNamespaceObject(VM& vm, const Namespace* ns, String* prefix);
const Namespace* NamespaceOf(VM& vm, const Value& v);
QNameParts QNameOf(VM& vm, Object* qname);

// XML hooks the VM's operators use.
bool XmlEquals(VM& vm, const Value& a, const Value& b, bool strict);
Value XmlConcat(VM& vm, const Value& a, const Value& b);
Value XmlDescendants(VM& vm, const Value& object, const Multiname& name);
Value XmlCallFallback(VM& vm, const Value& object, const Multiname& name, Args args);
std::u16string XmlEscape(const std::u16string& text, bool attribute);
// The escxelem and escxattr operators: XML values as markup, anything else as escaped text.
std::u16string XmlEscapeValue(VM& vm, const Value& value, bool attribute);
// E4X property access on XML and XMLList objects (kXml and kXmlList).
Value XmlGetProperty(VM& vm, Object* object, const Multiname& name);
void XmlSetProperty(VM& vm, Object* object, const Multiname& name, const Value& value);
bool XmlHasProperty(VM& vm, Object* object, const Multiname& name);
bool XmlDeleteProperty(VM& vm, Object* object, const Multiname& name);
// The primitive of an XML or XMLList value: its toString.
Value XmlToPrimitive(VM& vm, const Value& value);

// Proxy: what the traits of a proxy do not answer goes to its flash_proxy methods.
void InstallProxyClass(VM& vm);
Value ProxyCall(VM& vm, Object* proxy, const Multiname& name, Args args);
Value ProxyGetProperty(VM& vm, Object* proxy, const Multiname& name);
void ProxySetProperty(VM& vm, Object* proxy, const Multiname& name, const Value& value);
bool ProxyHasProperty(VM& vm, Object* proxy, const Multiname& name);
bool ProxyDeleteProperty(VM& vm, Object* proxy, const Multiname& name);
Value ProxyGetDescendants(VM& vm, Object* proxy, const Multiname& name);

// A constant of the builtin global in a package's namespace ("flash.utils", "flash_proxy").
void DefinePackageConstant(VM& vm, const std::u16string& package, const std::u16string& name,
                           const Value& value);

// Errors.
Value ErrorToString(VM& vm, Value this_value, Args args);
std::u16string ErrorStackTrace(const Object* error);

}  // namespace gleam::avm2

namespace gleam::avm2 {

// Regular expressions, for String's methods.
bool IsRegExp(const Value& v);
Value RegExpMatch(VM& vm, Object* regexp, String* text);
Value RegExpReplace(VM& vm, Object* regexp, String* text, const Value& replacement);
int RegExpSearch(VM& vm, Object* regexp, String* text);
Value RegExpSplit(VM& vm, Object* regexp, String* text, std::uint32_t limit);
// Expands $&, $1.., $`, $' in a replacement string.
std::u16string ExpandReplacement(const std::u16string& pattern, const std::u16string& subject,
                                 std::size_t match_start, std::size_t match_end,
                                 const std::vector<std::pair<int, int>>& groups);

}  // namespace gleam::avm2

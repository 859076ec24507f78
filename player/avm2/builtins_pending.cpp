/*
 * Gives every declared builtins entry point a fixed result without reading its arguments. The
 * Install functions add nothing to the VM. The other calls return an undefined Value, null, false,
 * -1 or an empty QNameParts, and XmlEscape and RegExpReplace hand back their text input unchanged.
 */
#include "player/avm2/builtins.h"

namespace gleam::avm2 {

void InstallVectorClasses(VM&) {}
void InstallDateClass(VM&) {}
void InstallRegExpClass(VM&) {}
void InstallJsonClass(VM&) {}
void InstallXmlClasses(VM&) {}
void InstallUtilsPackage(VM&) {}
ClassObject* MakeVectorClass(VM&, ClassObject*) {
  return nullptr;
}
Value MakeNamespaceObject(VM&, const Namespace*, String*) {
  return Value();
}
// NamespaceOf ignores the value it is given and always answers with the VM's public namespace.
const Namespace* NamespaceOf(VM& vm, const Value&) {
  return vm.public_ns();
}
QNameParts QNameOf(VM&, Object*) {
  return {};
}
bool XmlEquals(VM&, const Value&, const Value&, bool) {
  return false;
}
Value XmlConcat(VM&, const Value&, const Value&) {
  return Value();
}
Value XmlDescendants(VM&, const Value&, const Multiname&) {
  return Value();
}
Value XmlCallFallback(VM&, const Value&, const Multiname&, Args) {
  return Value();
}
std::u16string XmlEscape(const std::u16string& text, bool) {
  return text;
}
Value ProxyCall(VM&, Object*, const Multiname&, Args) {
  return Value();
}
bool IsRegExp(const Value&) {
  return false;
}
Value RegExpMatch(VM&, Object*, String*) {
  return Value();
}
Value RegExpReplace(VM&, Object*, String* s, const Value&) {
  return Value::Str(s);
}
int RegExpSearch(VM&, Object*, String*) {
  return -1;
}
Value RegExpSplit(VM&, Object*, String*, std::uint32_t) {
  return Value();
}

}  // namespace gleam::avm2

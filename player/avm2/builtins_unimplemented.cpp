// XML, XMLList, Namespace, QName and Proxy are not implemented yet: the operators that reach
// them (E4X descendants and filters, runtime qualified names, proxied calls) behave as they
// do for other objects.
#include "player/avm2/builtins.h"

namespace gleam::avm2 {

void InstallXmlClasses(VM&) {}
Value MakeNamespaceObject(VM&, const Namespace*, String*) {
  return Value();
}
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
Value XmlDescendants(VM& vm, const Value& object, const Multiname&) {
  vm.ThrowError(ErrorType::kTypeError, 1016, {vm.ClassNameOf(object)});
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

}  // namespace gleam::avm2

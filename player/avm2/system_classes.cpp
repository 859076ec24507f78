// flash.system.System: the player's memory and collector controls, as far as a movie can see
// them.
#include "player/avm2/display.h"

namespace gleam::avm2 {
namespace {

Value Nothing(VM&, Value, Args) {
  return Value();
}

// Collection runs between frames; a request from a script has nothing further to do.
Value Gc(VM&, Value, Args) {
  return Value();
}

Value TotalMemory(VM& vm, Value, Args) {
  return Value::Numeric(static_cast<double>(vm.heap().cell_count()) * 64.0);
}

}  // namespace

void InstallSystemClasses(VM& vm) {
  ClassObject* system = vm.DefineClass(u"flash.system", u"System", vm.object_class);
  vm.DefineMethod(system, u"gc", Gc, 0);
  vm.DefineMethod(system, u"pauseForGCIfCollectionImminent", Nothing, 0);
  vm.DefineMethod(system, u"pause", Nothing, 0);
  vm.DefineMethod(system, u"resume", Nothing, 0);
  vm.DefineMethod(system, u"exit", Nothing, 0);
  vm.DefineMethod(system, u"setClipboard", Nothing, 1);
  vm.DefineAccessor(system, u"totalMemory", TotalMemory, nullptr, true);
}

}  // namespace gleam::avm2

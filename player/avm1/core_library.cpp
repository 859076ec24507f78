/*
 * Builds the standard library on a new engine by calling the installer of each built-in declared
 * in the header, one after another: Object and Function first, then the other value classes,
 * globals and registries, and BitmapData last.
 */
#include "player/avm1/core_library.h"

namespace gleam::avm1 {

void InstallCoreClasses(Engine& engine) {
  InstallObjectClass(engine);
  InstallFunctionClass(engine);
  InstallBooleanClass(engine);
  InstallNumberClass(engine);
  InstallErrorClass(engine);
  InstallGlobalFunctions(engine);
  InstallNativeRegistry(engine);
  InstallAsBroadcaster(engine);
  InstallSystemObject(engine);
  InstallArrayClass(engine);
  InstallStringClass(engine);
  InstallMathObject(engine);
  InstallDateClass(engine);
  InstallXmlClasses(engine);
  InstallLoadVarsClass(engine);
  InstallPointClass(engine);
  InstallRectangleClass(engine);
  InstallMatrixClass(engine);
  InstallFilterClasses(engine);
  InstallColorTransformClass(engine);
  InstallBitmapDataClass(engine);
}

}  // namespace gleam::avm1

#pragma once

namespace gleam::avm1 {

class Engine;

// getVersion() and System.capabilities.version.
inline constexpr const char* kPlayerVersion = "LNX 10,3,183,90";

// Installs the built-in classes and global functions on a new engine's _global.
void InstallCoreClasses(Engine& engine);

// One per built-in (each in its own file).
void InstallObjectClass(Engine& engine);
void InstallFunctionClass(Engine& engine);
void InstallBooleanClass(Engine& engine);
void InstallNumberClass(Engine& engine);
void InstallErrorClass(Engine& engine);
void InstallGlobalFunctions(Engine& engine);
void InstallNativeRegistry(Engine& engine);
void InstallAsBroadcaster(Engine& engine);
void InstallSystemObject(Engine& engine);
void InstallArrayClass(Engine& engine);
void InstallStringClass(Engine& engine);
void InstallMathObject(Engine& engine);
void InstallDateClass(Engine& engine);
void InstallXmlClasses(Engine& engine);
void InstallLoadVarsClass(Engine& engine);
void InstallPointClass(Engine& engine);
void InstallRectangleClass(Engine& engine);
void InstallMatrixClass(Engine& engine);
void InstallFilterClasses(Engine& engine);
void InstallColorTransformClass(Engine& engine);
void InstallBitmapDataClass(Engine& engine);

}  // namespace gleam::avm1

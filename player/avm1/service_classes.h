#pragma once

namespace gleam::avm1 {

class StageEngine;

// The classes of Flash Player's services that a converter without a network or a user
// answers as Flash Player did offline: LocalConnection within the process, ExternalInterface
// unavailable, file dialogs cancelled, connections refused. One file each.
void InstallServiceClasses(StageEngine& stage);
void InstallExternalInterfaceClass(StageEngine& stage);
void InstallFileReferenceClasses(StageEngine& stage);

}  // namespace gleam::avm1

/*
 * Installs both service classes on the stage, ExternalInterface first.
 */
#include "player/avm1/service_classes.h"

namespace gleam::avm1 {

void InstallServiceClasses(StageEngine& stage) {
  InstallExternalInterfaceClass(stage);
  InstallFileReferenceClasses(stage);
}

}  // namespace gleam::avm1

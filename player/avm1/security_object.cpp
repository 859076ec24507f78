// System.security: the sandbox a movie opened from a file plays in (local with file access,
// or local with network access when its FileAttributes ask for the network), and the
// cross-domain calls, which have nothing to allow in a player without a network.
#include "player/avm1/display_classes.h"
#include "player/avm1/native_class.h"
#include "player/avm1/stage_engine.h"

namespace gleam::avm1 {
namespace {

Value Nothing(Engine&, Object*, const Args&) {
  return Value();
}

}  // namespace

void InstallSecurityObject(StageEngine& stage) {
  Engine& engine = stage.engine();
  Object* system = engine.GetMember(engine.global(), engine.Intern("System")).AsObjectOrNull();
  if (!system) return;
  Object* security = engine.NewObject();
  engine.Define(system, "security", Value(security), kDontEnum);
  const bool network = (stage.movie().file_attributes() & player::kFileUseNetwork) != 0;
  engine.Define(security, "sandboxType", Value(engine.Intern(network ? "localWithNetwork" : "localWithFile")),
                kHidden);
  DefineMethods(engine, security,
                {{"allowDomain", Nothing}, {"allowInsecureDomain", Nothing}, {"loadPolicyFile", Nothing}});
}

}  // namespace gleam::avm1

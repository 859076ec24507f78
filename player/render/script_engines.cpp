#include "player/render/script_engines.h"

namespace gleam::player {

std::unique_ptr<ScriptEngine> CreateScriptEngine(const Movie&, Stage&, const ScriptEnvironment&) {
  // The ActionScript 1/2 engine (avm1::StageEngine) is not plugged in yet: with it the
  // robustness run over the corpus does not finish in time. Until then frame actions run as
  // timeline controls.
  return nullptr;
}

}  // namespace gleam::player

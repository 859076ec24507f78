#include "player/render/script_engines.h"

namespace gleam::player {

std::unique_ptr<ScriptEngine> CreateScriptEngine(const Movie&, Stage&, const ScriptEnvironment&) {
  // The ActionScript engines plug in here as they are built.
  return nullptr;
}

}  // namespace gleam::player

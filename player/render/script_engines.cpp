#include "player/render/script_engines.h"

#include "player/avm1/stage_engine.h"

namespace gleam::player {

std::unique_ptr<ScriptEngine> CreateScriptEngine(const Movie& movie, Stage& stage,
                                                 const ScriptEnvironment& environment) {
  // ActionScript 3 movies get their engine once it is built; until then their timeline runs
  // its frame actions as timeline controls only.
  if (movie.actionscript3()) return nullptr;
  return std::make_unique<avm1::StageEngine>(movie, stage, environment);
}

}  // namespace gleam::player

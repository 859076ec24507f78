#include "player/render/script_engines.h"

#include "player/avm1/stage_engine.h"
#include "player/avm2/stage_engine.h"

namespace gleam::player {

std::unique_ptr<ScriptEngine> CreateScriptEngine(const Movie& movie, Stage& stage,
                                                 const ScriptEnvironment& environment) {
  if (movie.actionscript3()) return std::make_unique<avm2::StageEngine>(movie, stage, environment);
  return std::make_unique<avm1::StageEngine>(movie, stage, environment);
}

}  // namespace gleam::player

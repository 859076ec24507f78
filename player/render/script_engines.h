#pragma once

#include <memory>

#include "player/movie.h"
#include "player/script_engine.h"
#include "player/script_environment.h"

namespace gleam::player {

class Stage;

// The script engine of a movie: ActionScript 1/2 for movies without FileAttributes'
// ActionScript 3 flag, ActionScript 3 for the others.
std::unique_ptr<ScriptEngine> CreateScriptEngine(const Movie& movie, Stage& stage,
                                                 const ScriptEnvironment& environment);

}  // namespace gleam::player

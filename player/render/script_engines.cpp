/*
 * Chooses the script engine for a movie and makes sure it has a bitmap drawer.
 */
#include "player/render/script_engines.h"

#include "player/avm1/stage_engine.h"
#include "player/avm2/stage_engine.h"
#include "player/render/raster_bitmap_drawer.h"

namespace gleam::player {

std::unique_ptr<ScriptEngine> CreateScriptEngine(const Movie& movie, Stage& stage,
                                                 const ScriptEnvironment& environment) {
  // A copy, so the caller's environment keeps its null drawer; the shared raster drawer fills the
  // gap here.
  ScriptEnvironment with_drawer = environment;
  if (!with_drawer.bitmap_drawer) with_drawer.bitmap_drawer = &RasterBitmapDrawer::Shared();
  if (movie.actionscript3()) return std::make_unique<avm2::StageEngine>(movie, stage, with_drawer);
  return std::make_unique<avm1::StageEngine>(movie, stage, with_drawer);
}

}  // namespace gleam::player

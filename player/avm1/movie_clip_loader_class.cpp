// MovieClipLoader: loads a movie into a clip or a level and tells its listeners (itself
// first) how it goes: onLoadStart, onLoadProgress, onLoadComplete, onLoadInit once the
// movie's first frame has run, or onLoadError.
#include "player/avm1/display_classes.h"
#include "player/avm1/native_class.h"
#include "player/avm1/stage_engine.h"

namespace gleam::avm1 {
namespace {

Value Construct(Engine& engine, Object* self, const Args&) {
  // The listener list starts with the loader itself, hidden from for-in, so its own handlers come
  // before any added listener.
  if (self) engine.Define(self, "_listeners", Value(engine.NewArray({Value(self)})), kDontEnum);
  return Value();
}

Value LoadClip(Engine& engine, Object* self, const Args& args) {
  StageEngine* stage = StageOf(engine);
  // LoadTarget turns the second argument into a clip, or into a level number through `level`.
  // Passing self as the last argument to LoadMovie makes this loader the object that receives the
  // load events.
  if (!stage || !self || args.size() < 2 || args[0].IsNullish()) return Value(false);
  std::string url = engine.ToUtf8(args[0]);
  int level = -1;
  Object* clip = stage->LoadTarget(args[1], &level);
  // The load is refused with false for an empty URL, or for a target that is neither a clip nor a
  // level.
  if (url.empty() || (!clip && level < 0)) return Value(false);
  stage->LoadMovie(clip, level, std::move(url), self);
  return Value(true);
}

Value UnloadClip(Engine& engine, Object*, const Args& args) {
  StageEngine* stage = StageOf(engine);
  if (!stage || args.empty()) return Value(false);
  int level = -1;
  Object* clip = stage->LoadTarget(args[0], &level);
  if (!clip && level < 0) return Value(false);
  stage->UnloadMovie(clip, level);
  return Value(true);
}

// { bytesLoaded, bytesTotal } of the movie the target shows.
Value GetProgress(Engine& engine, Object*, const Args& args) {
  StageEngine* stage = StageOf(engine);
  if (!stage || args.empty()) return Value();
  int level = -1;
  Object* clip = stage->LoadTarget(args[0], &level);
  // A clip target is resolved on the stage; otherwise the level number picks the object.
  player::DisplayObject* object = clip ? stage->Resolve(clip) : stage->stage().Level(level);
  if (!object) return Value();
  const double size = static_cast<double>(stage->stage().MovieOf(*object).header().file_length);
  Object* progress = engine.NewObject();
  engine.SetMember(progress, engine.Intern("bytesLoaded"), Value(size));
  // Both fields hold the full file length of the movie, so progress always reads as complete.
  engine.SetMember(progress, engine.Intern("bytesTotal"), Value(size));
  return Value(progress);
}

}  // namespace

void DefineBroadcasterMethods(Engine& engine, Object* target) {
  Object* broadcaster = engine.GetMember(engine.global(), engine.Intern("AsBroadcaster")).AsObjectOrNull();
  // Without a global AsBroadcaster, nothing is added and no error is raised.
  if (!broadcaster) return;
  for (const char* name : {"addListener", "removeListener", "broadcastMessage"})
    engine.Define(target, name, engine.GetMember(broadcaster, engine.Intern(name)), kDontEnum);
}

void InstallMovieClipLoaderClass(StageEngine& stage) {
  Engine& engine = stage.engine();
  Object* proto = engine.NewObject();
  DefineMethods(engine, proto,
                {{"loadClip", LoadClip}, {"unloadClip", UnloadClip}, {"getProgress", GetProgress}});
  DefineBroadcasterMethods(engine, proto);
  DefineClass(engine, engine.global(), "MovieClipLoader", Construct, Construct, proto);
}

}  // namespace gleam::avm1

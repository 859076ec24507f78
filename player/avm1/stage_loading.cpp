// Loading for a stage's scripts: movies into clips and levels (loadMovie, loadMovieNum,
// MovieClipLoader), variables into timelines (loadVariables) and the files of XML and
// LoadVars objects. Files come from beside the movie only. Every load completes at the end
// of the frame that asked for it, after the frame's scripts, as a local file arrives in
// Flash Player; a missing or unreadable file ends in the load's error event.
#include <filesystem>

#include "player/avm1/file_loading.h"
#include "player/avm1/paths.h"
#include "player/avm1/stage_engine.h"
#include "player/swf_error.h"

namespace gleam::avm1 {
namespace {

// Loads one frame may ask for; a script asking for more in a loop gets the rest dropped.
constexpr std::size_t kMaxLoadsPerFrame = 1000;

// A file path as a file: URL, with the bytes URLs may not hold written as %XX.
std::string FileUrl(const std::string& path) {
  if (path.empty()) return {};
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  const std::string text = error ? path : absolute.lexically_normal().string();
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  // The path is escaped one byte at a time. Each byte at or above 0x80 becomes its own %XX, and so
  // does ':'.
  for (const unsigned char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      url.push_back(static_cast<char>(c));
    } else {
      url.push_back('%');
      // High nibble, then low nibble, in upper-case hex. For example, a space (0x20) gives 0x20 >>
      // 4 = 2 and 0x20 & 15 = 0, so it is written as "%20".
      url.push_back(kHex[c >> 4]);
      url.push_back(kHex[c & 15]);
    }
  }
  return url;
}

// "_levelN" as N, or -1.
int LevelOfTarget(std::u16string_view target) {
  return LevelNumber(target);
}

}  // namespace

// A movie that CompleteMovieLoad placed is found by its Movie pointer and gives its own file's
// URL. Any other object falls back to the URL of the movie file the environment names.
std::string StageEngine::UrlOf(const player::DisplayObject& object) const {
  const player::Movie* movie = &stage_.MovieOf(object);
  const auto it = movie_urls_.find(movie);
  if (it != movie_urls_.end()) return it->second;
  return FileUrl(environment_.movie_path);
}

// The unnamed int argument is ignored. An explicit clip always wins over the target string.
void StageEngine::RequestUrl(UrlKind kind, std::u16string_view url, std::u16string_view target, int,
                             Object* clip) {
  if (kind == UrlKind::kOpen) return;
  // With a clip, the target is never parsed. Without a clip, the target must name a level, or the
  // request is dropped.
  const int level = clip ? -1 : LevelOfTarget(target);
  if (!clip && level < 0) return;
  std::string path = Utf16ToUtf8(url);
  if (kind == UrlKind::kLoadVariables) {
    LoadVariables(clip, level, std::move(path));
  } else if (path.empty()) {
    UnloadMovie(clip, level);
  } else {
    LoadMovie(clip, level, std::move(path), nullptr);
  }
}

// Queues the function and its arguments to run from CompleteLoads, in queue order among the loads.
// It returns true even when a full queue drops the call.
bool StageEngine::CallAtFrameEnd(const Value& function, std::vector<Value> args) {
  // Calls, loads, unloads and variable loads all count against the same per-frame cap.
  if (loads_.size() >= kMaxLoadsPerFrame) return true;
  PendingLoad load;
  load.function = function;
  load.args = std::move(args);
  loads_.push_back(std::move(load));
  return true;
}

void StageEngine::LoadMovie(Object* clip, int level, std::string url, Object* loader) {
  if (loads_.size() >= kMaxLoadsPerFrame) return;
  // The fields are set in the order kind, url, clip, level, loader, function, args. Only
  // MovieClipLoader-style callers pass a loader; RequestUrl passes nullptr.
  loads_.push_back({PendingLoad::Kind::kMovie, std::move(url), clip, level, loader, Value(), {}});
}

void StageEngine::UnloadMovie(Object* clip, int level) {
  if (loads_.size() >= kMaxLoadsPerFrame) return;
  loads_.push_back({PendingLoad::Kind::kUnload, {}, clip, level, nullptr, Value(), {}});
}

void StageEngine::LoadVariables(Object* clip, int level, std::string url) {
  if (loads_.size() >= kMaxLoadsPerFrame) return;
  loads_.push_back({PendingLoad::Kind::kVariables, std::move(url), clip, level, nullptr, Value(), {}});
}

Object* StageEngine::LoadTarget(const Value& target, int* level) {
  *level = -1;
  if (Object* object = target.AsObjectOrNull(); object && object->IsDisplayObject()) return object;
  if (target.IsNumber()) {
    const double n = target.number();
    // Only whole numbers from 0 to kMaxLevel select a level. For example, 3 selects _level3, while
    // 2.5 or -1 select nothing, and the method returns null with the level at -1.
    if (n >= 0 && n <= player::kMaxLevel && n == static_cast<int>(n)) *level = static_cast<int>(n);
    return nullptr;
  }
  if (!target.IsString()) return nullptr;
  const std::u16string& text = target.string()->text();
  if (const int n = LevelOfTarget(text); n >= 0) {
    *level = n;
    return nullptr;
  }
  // Any other string is resolved as a target path, starting from the stage's root object.
  Object* root = ScriptObject(stage_.root_object());
  PathResolver paths(engine_, {root}, root, root);
  return paths.ResolveTarget(text);
}

void StageEngine::FrameConstructed() {
  CompleteLoads();
}

void StageEngine::CompleteLoads() {
  // If completing_ is not empty, a completion is still running. A nested call then returns, and
  // anything queued meanwhile waits in loads_ for the next call.
  if (loads_.empty() || !completing_.empty()) return;
  // The swap empties loads_, so loads that the callbacks queue do not run in this pass. It also
  // keeps the loop's vector from growing under its iterators.
  completing_.swap(loads_);
  for (const PendingLoad& load : completing_) {
    switch (load.kind) {
      case PendingLoad::Kind::kCall:
        engine_.CallFromHost(load.function, nullptr, Args(load.args.data(), load.args.size()));
        break;
      case PendingLoad::Kind::kMovie: CompleteMovieLoad(load); break;
      case PendingLoad::Kind::kUnload:
        if (player::DisplayObject* object = LoadDestination(load)) {
          // Script properties are cleared before the stage unloads the object. The stage's queued
          // scripts then run at once.
          ForgetScriptProperties(*object);
          stage_.UnloadMovie(*object);
          stage_.RunQueuedScripts();
        }
        break;
      case PendingLoad::Kind::kVariables: CompleteVariablesLoad(load); break;
    }
  }
  // Clearing lets the next call pass the re-entry guard.
  completing_.clear();
}

player::DisplayObject* StageEngine::LoadDestination(const PendingLoad& load) {
  // A load aimed at a clip resolves the clip again here; it is null if the clip no longer
  // resolves. A level load looks up whatever sits at that level now, which may be nothing.
  return load.clip ? Resolve(load.clip) : stage_.Level(load.level);
}

// The event name is put before the arguments, and broadcastMessage is called on the loader with
// the loader as `this`. For example, a failed load calls broadcastMessage("onLoadError", target,
// "URLNotFound", 0). Without a loader, nothing is sent.
void StageEngine::Broadcast(Object* loader, const char* event, std::vector<Value> args) {
  if (!loader) return;
  args.insert(args.begin(), Value(engine_.Intern(event)));
  const Value method = engine_.GetMember(loader, engine_.Intern("broadcastMessage"));
  engine_.CallFromHost(method, loader, Args(args.data(), args.size()));
}

void StageEngine::ForgetScriptProperties(player::DisplayObject& object) {
  Object* self = ScriptObject(object);
  std::vector<String*> keys;
  // Keys are collected first, because removing them while walking properties() would change the
  // collection being walked.
  for (const Property& property : self->properties()) keys.push_back(property.key);
  for (String* key : keys) self->RemoveOwn(key);
  // Only own properties are removed. The MovieClip prototype is then put back, when one is
  // installed.
  if (Object* proto = prototypes_[static_cast<int>(ClipKind::kMovieClip)]) self->set_proto(proto);
}

void StageEngine::CompleteMovieLoad(const PendingLoad& load) {
  player::DisplayObject* destination = LoadDestination(load);
  // A vanished clip ends the load silently, with no error event. A level load goes on even when
  // the level is empty.
  if (load.clip && !destination) return;  // the clip has gone
  // This is the error events' target. It is undefined for an empty level.
  const Value target_before = destination ? Value(ScriptObject(*destination)) : Value();
  std::shared_ptr<const player::Movie> movie;
  if (const std::optional<std::string> bytes = ReadFileBesideMovie(load.url)) {
    try {
      movie = player::Movie::Parse(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
    } catch (const player::SwfError&) {
      movie.reset();
    }
  }
  if (!movie) {
    Warn("Error opening URL '" + load.url + "'");
    // Whatever the destination showed stays in place.
    Broadcast(load.loader, "onLoadError", {target_before, Value(engine_.Intern("URLNotFound")), Value(0)});
    return;
  }
  const std::size_t query = load.url.find('?');
  // The query is cut off, and the rest is joined to the directory of the stage's movie. For
  // example, with the movie at /m/main.swf, "sub/a.swf?x=1" becomes /m/sub/a.swf. An absolute URL
  // replaces that directory.
  const std::string resolved =
      (std::filesystem::path(environment_.movie_path).parent_path() / load.url.substr(0, query))
          .lexically_normal()
          .string();
  // The raw pointer is kept because ownership of the movie passes to the stage. The pointer is
  // also the key of movie_urls_.
  const player::Movie* shown = movie.get();
  if (destination) ForgetScriptProperties(*destination);
  player::DisplayObject* loaded = nullptr;
  // A clip load reports only success or failure. A level load returns the object that now shows
  // the movie.
  if (load.clip) {
    if (stage_.LoadMovie(*destination, movie)) loaded = destination;
  } else {
    loaded = stage_.LoadLevel(load.level, movie);
  }
  if (!loaded) {
    Broadcast(load.loader, "onLoadError",
              {target_before, Value(engine_.Intern("LoadNeverCompleted")), Value(0)});
    return;
  }
  // Recorded so that UrlOf on the loaded movie's objects reports this file rather than the stage's
  // movie.
  movie_urls_[shown] = FileUrl(resolved);
  const Value target(ScriptObject(*loaded));
  // The URL's query gives the loaded movie's root its first variables.
  if (query != std::string::npos)
    DecodeVariables(engine_, target.object(), Utf8ToUtf16(load.url.substr(query + 1)));
  // The whole file arrives at once, so the header's file length is both the loaded and the total
  // byte count.
  const double size = static_cast<double>(shown->header().file_length);
  Broadcast(load.loader, "onLoadStart", {target});
  Broadcast(load.loader, "onLoadProgress", {target, Value(size), Value(size)});
  Broadcast(load.loader, "onLoadComplete", {target, Value(0)});
  // Scripts the load queued run between onLoadComplete and onLoadInit.
  stage_.RunQueuedScripts();
  Broadcast(load.loader, "onLoadInit", {target});
}

// There is no loader here. A missing file gives only a warning, and an absent destination drops
// the load.
void StageEngine::CompleteVariablesLoad(const PendingLoad& load) {
  player::DisplayObject* destination = LoadDestination(load);
  if (!destination) return;
  const std::optional<std::string> bytes = ReadFileBesideMovie(load.url);
  if (!bytes) {
    Warn("Error opening URL '" + load.url + "'");
    return;
  }
  // The file's bytes are taken as UTF-8 and decoded as variables straight onto the destination's
  // script object. Its data event is then dispatched, and the queued scripts run.
  DecodeVariables(engine_, ScriptObject(*destination), Utf8ToUtf16(*bytes));
  DispatchClipEvent(*destination, player::kClipData, 0);
  stage_.RunQueuedScripts();
}

}  // namespace gleam::avm1

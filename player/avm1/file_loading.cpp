#include "player/avm1/file_loading.h"

namespace gleam::avm1 {

bool StartLoad(Engine& engine, Object* target, const Value& url, LoadProgress& progress) {
  if (target == nullptr || url.IsNullish()) return false;
  const std::string path = engine.ToUtf8(url);
  if (path.empty()) return false;
  Value data;
  if (const std::optional<std::string> bytes = engine.host().ReadFileBesideMovie(path)) {
    data = Value(engine.NewStringUtf8(*bytes));
    progress.bytes_loaded = progress.bytes_total = static_cast<double>(bytes->size());
  } else {
    engine.Warn("Error opening URL '" + path + "'");
    progress.bytes_loaded = 0;
    progress.bytes_total = -1;
  }
  engine.Define(target, "loaded", Value(false));
  engine.AddTimer(Value(target), engine.Intern("onData"), 0, {data}, false);
  return true;
}

Value BytesLoaded(const LoadProgress& progress) {
  return progress.bytes_loaded < 0 ? Value() : Value(progress.bytes_loaded);
}

Value BytesTotal(const LoadProgress& progress) {
  return progress.bytes_total < 0 ? Value() : Value(progress.bytes_total);
}

}  // namespace gleam::avm1

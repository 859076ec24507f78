/*
 * Loads files beside the movie and decodes URL-encoded variables. StartLoad reads the file through
 * the host at once but hands the result to the native Deliver, which runs at the end of the frame
 * or, when the display cannot schedule that, from a one-shot zero-delay timer. Deliver then sets
 * the byte counts and calls target.onData. DecodeVariables splits name=value pairs and passes each
 * side through the registered unescape native.
 */
#include "player/avm1/file_loading.h"

#include <string>

namespace gleam::avm1 {
namespace {

// unescape() of the global functions.
Value Unescape(Engine& engine, const Value& text) {
  // unescape is the native registered as 100, 1; when none is registered the text passes through
  // undecoded.
  Function* f = engine.FindNative(100, 1);
  if (f == nullptr) return text;
  return engine.Call(Value(static_cast<Object*>(f)), Value(), Args(&text, 1));
}

// The end of a load: deliver(target, data, size).
Value Deliver(Engine& engine, Object*, const Args& args) {
  Object* target = args[0].AsObjectOrNull();
  if (target == nullptr) return Value();
  // An unreadable file leaves data undefined: the byte counts keep their starting 0 and undefined,
  // but onData still runs, with undefined.
  if (!args[1].IsUndefined()) {
    engine.Define(target, "_bytesLoaded", args[2], kHidden);
    engine.Define(target, "_bytesTotal", args[2], kHidden);
  }
  const Value data = args[1];
  engine.CallMethod(target, engine.Intern("onData"), Args(&data, 1));
  return Value();
}

}  // namespace

void DecodeVariables(Engine& engine, Object* target, const std::u16string& text) {
  std::size_t from = 0;
  // Using <= lets a trailing pair be read. Empty text, "&&" and a trailing '&' give empty pairs,
  // which are skipped.
  while (from <= text.size()) {
    std::size_t end = text.find(u'&', from);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string pair = text.substr(from, end - from);
    from = end + 1;
    if (pair.empty()) continue;
    // Text before the first '=' is the name and the rest is the value, so "a=b=c" sets a to "b=c".
    // A pair with no '=' sets its name to the empty string.
    const std::size_t eq = pair.find(u'=');
    const Value name = Unescape(engine, Value(engine.NewString(pair.substr(0, eq))));
    const Value value =
        Unescape(engine, Value(engine.NewString(eq == std::u16string::npos ? u"" : pair.substr(eq + 1))));
    // SetMember, so setters and watchers on the target run. For example "a=1&b=x%20y" sets a to
    // "1" and b to "x y".
    engine.SetMember(target, engine.ToString(name), value);
  }
}

bool StartLoad(Engine& engine, Object* target, const Value& url) {
  if (target == nullptr || url.IsNullish()) return false;
  const std::string path = engine.ToUtf8(url);
  if (path.empty()) return false;
  Value data;
  Value size;
  if (const std::optional<std::string> bytes = engine.host().ReadFileBesideMovie(path)) {
    data = Value(engine.NewStringUtf8(*bytes));
    size = Value(static_cast<double>(bytes->size()));
  } else {
    engine.Warn("Error opening URL '" + path + "'");
  }
  // loaded goes through SetMember so watchers see it; the byte counters are hidden own properties.
  engine.SetMember(target, engine.Intern("loaded"), Value(false));
  engine.Define(target, "_bytesLoaded", Value(0), kHidden);
  engine.Define(target, "_bytesTotal", Value(), kHidden);
  const Value deliver(static_cast<Object*>(engine.NewNative(Deliver)));
  // The same three values reach Deliver either way, as target, data and size.
  if (!engine.display().CallAtFrameEnd(deliver, {Value(target), data, size}))
    engine.AddTimer(deliver, nullptr, 0, {Value(target), data, size}, false);
  return true;
}

Value BytesLoaded(Engine& engine, Object* target) {
  return target ? engine.GetMember(target, engine.Intern("_bytesLoaded")) : Value();
}

Value BytesTotal(Engine& engine, Object* target) {
  return target ? engine.GetMember(target, engine.Intern("_bytesTotal")) : Value();
}

}  // namespace gleam::avm1

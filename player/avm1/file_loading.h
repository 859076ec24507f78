#pragma once

#include "player/avm1/engine.h"

namespace gleam::avm1 {

// Starts loading a file beside the movie for `target` (an XML or LoadVars object): the
// file is read through the host now, and when the frame's scripts have run, as a local
// file arrives, target._bytesLoaded and _bytesTotal take its size and target.onData(text) runs
// (onData(undefined) when it cannot be read). Until then _bytesLoaded is 0 and
// _bytesTotal undefined. Returns false, loading nothing, for a missing or empty URL.
bool StartLoad(Engine& engine, Object* target, const Value& url);

// Sets a property of `target` for every name=value pair of URL-encoded text (LoadVars.decode,
// loadVariables).
void DecodeVariables(Engine& engine, Object* target, const std::u16string& text);

// getBytesLoaded() and getBytesTotal(): the properties above.
Value BytesLoaded(Engine& engine, Object* target);
Value BytesTotal(Engine& engine, Object* target);

}  // namespace gleam::avm1

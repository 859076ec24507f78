#pragma once

#include <string>

#include "player/avm1/engine.h"

namespace gleam::avm1 {

// What XML and LoadVars know of their last load.
struct LoadProgress {
  double bytes_loaded = -1;  // -1: nothing asked for yet
  double bytes_total = -1;
};

// Starts loading a file beside the movie for `target` (an XML or LoadVars object): the
// file is read through the host now, and target.onData(text) (or onData(undefined) when
// it cannot be read) runs on the next frame, as a download would finish. Returns false
// for an empty URL.
bool StartLoad(Engine& engine, Object* target, const Value& url, LoadProgress& progress);

// LoadVars.getBytesLoaded / getBytesTotal answers: undefined before a load.
Value BytesLoaded(const LoadProgress& progress);
Value BytesTotal(const LoadProgress& progress);

}  // namespace gleam::avm1

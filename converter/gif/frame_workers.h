#pragma once

// Work on several frames at the same time. Callers hand out only work whose result does not
// depend on which thread does it or when, so a document comes out byte for byte the same
// with one thread or many.

#include <functional>

namespace gleam::gif {

// The threads per-frame work may use, process-wide: 0 (the default) means one per core.
void SetFrameWorkerCount(int count);
int FrameWorkerCount();

// Calls work(i) for every i in [0, count), spread over FrameWorkerCount() threads (the
// calling thread is one of them). Returns when every call is done; when calls failed, the
// error of the lowest i is rethrown.
void ForEachFrame(int count, const std::function<void(int)>& work);

}  // namespace gleam::gif

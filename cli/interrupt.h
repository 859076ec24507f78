#pragma once

#include <functional>

namespace gleam::cli {

// While alive, Ctrl-C (SIGINT) and SIGTERM call `on_interrupt` once from the signal
// handler (it must only set a flag) instead of ending the program, so the run can stop
// cleanly and keep what it made.
class InterruptScope {
 public:
  explicit InterruptScope(std::function<void()> on_interrupt);
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;
};

}  // namespace gleam::cli

/*
 * Keeps one heap-held callback in a file-level pointer while an InterruptScope lives; SIGINT and
 * SIGTERM call it, and the destructor restores default handling before freeing it.
 */
#include "cli/interrupt.h"

#include <csignal>

namespace gleam::cli {

namespace {

std::function<void()>* current = nullptr;

extern "C" void OnSignal(int) {
  if (current && *current) (*current)();
}

}  // namespace

InterruptScope::InterruptScope(std::function<void()> on_interrupt) {
  current = new std::function<void()>(std::move(on_interrupt));
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
}

InterruptScope::~InterruptScope() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  delete current;
  current = nullptr;
}

}  // namespace gleam::cli

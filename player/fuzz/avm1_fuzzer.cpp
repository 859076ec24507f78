// libFuzzer harness for the ActionScript 1/2 interpreter: the input is a byte of SWF version
// followed by an action stream, run on a clip-less display host with a small action budget
// so that loops end quickly.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "player/avm1/engine.h"
#include "player/avm1/null_hosts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  gleam::avm1::CapturingScriptHost host;
  gleam::avm1::NullDisplayHost display;
  gleam::avm1::EngineLimits limits;
  limits.action_budget = 200'000;
  limits.max_stack = 1u << 16;
  const int version = 4 + data[0] % 7;
  gleam::avm1::Engine engine(version, host, display, limits);
  auto code = std::make_shared<const std::vector<std::uint8_t>>(data + 1, data + size);
  engine.RunActions(code, nullptr);
  // A second run of the same block and the timers: functions defined by the first run are
  // called again with the heap they left behind.
  engine.RunActions(code, nullptr);
  engine.RunTimers();
  engine.Collect();
  if (host.output.size() > (1u << 24)) host.output.clear();
  return 0;
}

// The ActionScript 1/2 interpreter: actions per second on loops, method calls, string
// building and array sorting, each a script made by the test action assembler.
#include <benchmark/benchmark.h>

#include <memory>

#include "player/avm1/engine.h"
#include "player/avm1/null_hosts.h"
#include "tests/support/action_assembler.h"

namespace {

using gleam::avm1::CapturingScriptHost;
using gleam::avm1::Engine;
using gleam::avm1::NullDisplayHost;
using gleam::test_support::ActionAssembler;
using gleam::test_support::Op;
using gleam::test_support::PushValue;

// for (i = 0; i < n; i++) { <step> }
ActionAssembler CountedLoop(int n, const ActionAssembler& step) {
  // The loop is built from a fresh assembler, so the step's records are placed inside a test,
  // increment and jump that this function alone supplies.
  ActionAssembler code;
  // Each PushValue::Constant(k) in this loop and in the step bodies refers to this pool by index:
  // 0 is "i", 1 is "s", 2 is "o", 3 is "a" and 4 is "f".
  code.ConstantPool({"i", "s", "o", "a", "f"});
  // SetVariable pops the value and then the name, so pushing "i" and then 0 stores i = 0.
  code.Push({PushValue::Constant(0), 0}).Do(Op::kSetVariable);
  // Less2 leaves i < n, and Not inverts it, so If jumps to "end" only once the count is reached;
  // with n = 100000 that happens after i = 99999 has run.
  code.Label("top")
      .Push({PushValue::Constant(0)})
      .Do(Op::kGetVariable)
      .Push({n})
      .Do(Op::kLess2)
      .Do(Op::kNot)
      .If("end");
  // The step's constant indices resolve against the pool declared above, so a step must use only
  // those five names by index.
  code.RawBytes(step.Records());
  // "i" is pushed twice: one copy is read and incremented, and the other stays below it as the
  // name for the SetVariable that follows.
  code.Push({PushValue::Constant(0), PushValue::Constant(0)}).Do(Op::kGetVariable).Do(Op::kIncrement);
  code.Do(Op::kSetVariable).Jump("top").Label("end");
  return code;
}

// The same engine runs every timed iteration, so variables such as s keep their values from one
// run of the loop to the next.
void RunScript(benchmark::State& state, const ActionAssembler& setup, const ActionAssembler& loop) {
  CapturingScriptHost host;
  NullDisplayHost display;
  gleam::avm1::EngineLimits limits;
  // The budget is raised high enough that loops of 20000 to 100000 iterations, at several actions
  // each, are not stopped by the limit.
  limits.action_budget = 1'000'000'000;
  Engine engine(8, host, display, limits);
  // Both scripts are assembled once, outside the timed loop, so assembly cost never enters the
  // rate.
  auto setup_bytes = std::make_shared<const std::vector<std::uint8_t>>(setup.Build());
  auto loop_bytes = std::make_shared<const std::vector<std::uint8_t>>(loop.Build());
  engine.RunActions(setup_bytes, nullptr);
  // The count is taken after the setup has run, so only the actions of the timed loop go into the
  // counter.
  const std::uint64_t before = engine.actions_run();
  for (auto _ : state) {
    engine.RunActions(loop_bytes, nullptr);
    // Collection runs inside the timed loop, so its cost is part of the measured rate.
    engine.MaybeCollect();
  }
  // kIsRate divides the action total by the elapsed time, which gives actions per second.
  state.counters["actions_per_second"] =
      benchmark::Counter(static_cast<double>(engine.actions_run() - before), benchmark::Counter::kIsRate);
}

void TightLoop(benchmark::State& state) {
  ActionAssembler step;  // s = s + i
  step.Push({PushValue::Constant(1), PushValue::Constant(1)}).Do(Op::kGetVariable);
  step.Push({PushValue::Constant(0)}).Do(Op::kGetVariable).Do(Op::kAdd2).Do(Op::kSetVariable);
  ActionAssembler setup;
  // Because s persists across runs, it keeps growing as a number from this starting value of 0.
  setup.SetVariable("s", 0);
  RunScript(state, setup, CountedLoop(100000, step));
}
BENCHMARK(TightLoop)->Unit(benchmark::kMillisecond);

void MethodCalls(benchmark::State& state) {
  ActionAssembler body;  // return this.v + x
  body.Push({"this"}).Do(Op::kGetVariable).Push({"v"}).Do(Op::kGetMember);
  body.Push({"x"}).Do(Op::kGetVariable).Do(Op::kAdd2).Do(Op::kReturn);
  ActionAssembler setup;  // o = {v: 1}; o.f = function (x) { ... }
  // InitObject pops the count (1) and then one value and name pair (1 and "v"), which leaves "o"
  // below it as the name for SetVariable.
  setup.Push({"o", "v", 1, 1}).Do(Op::kInitObject).Do(Op::kSetVariable);
  setup.Push({"o"}).Do(Op::kGetVariable).Push({"f"}).DefineFunction("", {"x"}, body).Do(Op::kSetMember);
  ActionAssembler step;  // o.f(i)
  // CallMethod pops the method name ("f"), the object (o), the argument count (1) and then the
  // argument i.
  step.Push({PushValue::Constant(0)})
      .Do(Op::kGetVariable)
      .Push({1, PushValue::Constant(2)})
      .Do(Op::kGetVariable);
  // The return value is popped so that the stack does not grow by one entry per call.
  step.Push({PushValue::Constant(4)}).Do(Op::kCallMethod).Do(Op::kPop);
  RunScript(state, setup, CountedLoop(20000, step));
}
BENCHMARK(MethodCalls)->Unit(benchmark::kMillisecond);

void StringBuilding(benchmark::State& state) {
  ActionAssembler step;  // s = s + "x"; every 64 steps s = ""
  step.Push({PushValue::Constant(1), PushValue::Constant(1)}).Do(Op::kGetVariable).Push({"x"}).Do(Op::kAdd2);
  step.Do(Op::kSetVariable);
  // i & 63 is 0 for i = 0, 64, 128 and so on, so s is cleared every 64 steps and stays at most 64
  // characters long.
  step.Push({PushValue::Constant(0)})
      .Do(Op::kGetVariable)
      .Push({63})
      .Do(Op::kBitAnd)
      .Push({0})
      .Do(Op::kEquals2);
  step.Do(Op::kNot).If("keep").Push({PushValue::Constant(1), ""}).Do(Op::kSetVariable).Label("keep");
  ActionAssembler setup;
  setup.SetVariable("s", "");
  RunScript(state, setup, CountedLoop(20000, step));
}
BENCHMARK(StringBuilding)->Unit(benchmark::kMillisecond);

void ArraySorting(benchmark::State& state) {
  // a = []; for (...) a.push((i * 7919) % 1000); a.sort(function (x, y) { return x - y; })
  ActionAssembler step;
  // The pushed value is (i * 7919) % 1000; for i = 1 it is 919, which spreads the values out
  // before the sort.
  step.Push({PushValue::Constant(0)}).Do(Op::kGetVariable).Push({7919}).Do(Op::kMultiply).Push({1000});
  step.Do(Op::kModulo)
      .Push({1, PushValue::Constant(3)})
      .Do(Op::kGetVariable)
      .Push({"push"})
      .Do(Op::kCallMethod);
  step.Do(Op::kPop);
  ActionAssembler compare;
  compare.Push({"x"}).Do(Op::kGetVariable).Push({"y"}).Do(Op::kGetVariable).Do(Op::kSubtract).Do(Op::kReturn);
  ActionAssembler loop = CountedLoop(2000, step);
  // The sort runs once, after all 2000 pushes, with the comparison function as its single
  // argument.
  loop.DefineFunction("", {"x", "y"}, compare).Push({1, PushValue::Constant(3)}).Do(Op::kGetVariable);
  loop.Push({"sort"}).Do(Op::kCallMethod).Do(Op::kPop);
  ActionAssembler setup;
  setup.Push({"a", 0}).Do(Op::kInitArray).Do(Op::kSetVariable);
  ActionAssembler reset;
  // a is recreated at the start of every timed run, so each run pushes and sorts exactly 2000
  // elements and a does not grow across iterations.
  reset.Push({"a", 0}).Do(Op::kInitArray).Do(Op::kSetVariable).RawBytes(loop.Records());
  RunScript(state, setup, reset);
}
BENCHMARK(ArraySorting)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

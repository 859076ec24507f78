// The ActionScript 3 interpreter on loops of simple operations. Each benchmark runs one
// script whose loop repeats a body `kIterations` times; "ops" counts the loop's bytecode
// instructions per second (the body's and the loop's own compare, branch and increment).
#include <benchmark/benchmark.h>

#include <functional>

#include "player/avm2/abc_file.h"
#include "player/avm2/opcodes.h"
#include "player/avm2/vm.h"
#include "tests/support/abc_assembler.h"

namespace {

using gleam::avm2::VM;
using gleam::test_support::AbcAssembler;
using gleam::test_support::CodeWriter;
namespace op = gleam::avm2;

constexpr int kIterations = 1'000'000;

// Locals: 1 = counter, 2 = accumulator, 3 = object. `setup` runs before the loop.
std::vector<std::uint8_t> LoopScript(AbcAssembler& abc, const std::function<void(CodeWriter&)>& setup,
                                     const std::function<void(CodeWriter&)>& body) {
  CodeWriter c(abc);
  setup(c);
  c.PushInt(0).OpU30(op::kSetLocal, 1);
  const int head = c.NewLabel(), top = c.NewLabel();
  c.Branch(op::kJump, head);
  c.Place(top);
  body(c);
  c.OpU30(op::kIncLocalI, 1);
  c.Place(head).OpU30(op::kGetLocal, 1).PushInt(kIterations).Branch(op::kIfLt, top);
  return gleam::test_support::ScriptAbc(abc, c.Take(), 16, 8);
}

void RunLoop(benchmark::State& state, const std::vector<std::uint8_t>& abc, int ops_per_iteration) {
  for (auto _ : state) {
    VM vm;
    vm.LoadAbc(gleam::avm2::ReadAbcFile(abc.data(), abc.size()), true);
  }
  state.counters["ops"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kIterations * ops_per_iteration, benchmark::Counter::kIsRate);
}

void IntLoop(benchmark::State& state) {
  AbcAssembler abc;
  // acc = (acc + i) | 0 : getlocal, getlocal, add_i, setlocal  (+ 4 loop ops)
  const auto script = LoopScript(
      abc, [](CodeWriter& c) { c.PushInt(0).OpU30(op::kSetLocal, 2); },
      [](CodeWriter& c) {
        c.OpU30(op::kGetLocal, 2).OpU30(op::kGetLocal, 1).Op(op::kAddI).OpU30(op::kSetLocal, 2);
      });
  RunLoop(state, script, 8);
}
BENCHMARK(IntLoop)->Unit(benchmark::kMillisecond);

void NumberLoop(benchmark::State& state) {
  AbcAssembler abc;
  // acc = acc * 1.0000001 + 0.5
  const auto script = LoopScript(
      abc, [](CodeWriter& c) { c.PushDouble(1).OpU30(op::kSetLocal, 2); },
      [](CodeWriter& c) {
        c.OpU30(op::kGetLocal, 2)
            .PushDouble(1.0000001)
            .Op(op::kMultiply)
            .PushDouble(0.5)
            .Op(op::kAdd)
            .OpU30(op::kSetLocal, 2);
      });
  RunLoop(state, script, 10);
}
BENCHMARK(NumberLoop)->Unit(benchmark::kMillisecond);

void StringBuilding(benchmark::State& state) {
  AbcAssembler abc;
  // s = "x" + i  (a fresh short string each time)
  const auto script = LoopScript(
      abc, [](CodeWriter&) {},
      [](CodeWriter& c) { c.PushString("x").OpU30(op::kGetLocal, 1).Op(op::kAdd).OpU30(op::kSetLocal, 2); });
  RunLoop(state, script, 8);
}
BENCHMARK(StringBuilding)->Unit(benchmark::kMillisecond);

void ArrayWork(benchmark::State& state) {
  AbcAssembler abc;
  // a.push(i) on one array
  const auto script = LoopScript(
      abc, [](CodeWriter& c) { c.OpU30(op::kNewArray, 0).OpU30(op::kSetLocal, 3); },
      [](CodeWriter& c) {
        c.OpU30(op::kGetLocal, 3).OpU30(op::kGetLocal, 1).CallProperty("push", 1).Op(op::kPop);
      });
  RunLoop(state, script, 8);
}
BENCHMARK(ArrayWork)->Unit(benchmark::kMillisecond);

void VectorWork(benchmark::State& state) {
  AbcAssembler abc;
  // v[i & 1023] = i on a Vector.<int> of 1024
  const auto script = LoopScript(
      abc,
      [](CodeWriter& c) {
        c.GetLex("__AS3__.vec::Vector")
            .GetLex("int")
            .OpU30(op::kApplyType, 1)
            .PushInt(1024)
            .Construct(1)
            .OpU30(op::kSetLocal, 3);
      },
      [](CodeWriter& c) {
        c.OpU30(op::kGetLocal, 3)
            .OpU30(op::kGetLocal, 1)
            .PushInt(1023)
            .Op(op::kBitAnd)
            .OpU30(op::kGetLocal, 1)
            .SetIndex();
      });
  RunLoop(state, script, 10);
}
BENCHMARK(VectorWork)->Unit(benchmark::kMillisecond);

void PropertyAndMethodCalls(benchmark::State& state) {
  AbcAssembler abc;
  // o = {n: 0}; o.n = o.n + 1; Math.abs(i)  — dynamic property access and a native call.
  const auto script = LoopScript(
      abc,
      [](CodeWriter& c) { c.PushString("n").PushInt(0).OpU30(op::kNewObject, 1).OpU30(op::kSetLocal, 3); },
      [](CodeWriter& c) {
        c.OpU30(op::kGetLocal, 3)
            .OpU30(op::kGetLocal, 3)
            .GetProperty("n")
            .PushInt(1)
            .Op(op::kAdd)
            .SetProperty("n");
        c.GetLex("Math").OpU30(op::kGetLocal, 1).CallProperty("abs", 1).Op(op::kPop);
      });
  RunLoop(state, script, 15);
}
BENCHMARK(PropertyAndMethodCalls)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

#pragma once

#include <functional>
#include <string>
#include <vector>

#include "player/avm2/abc_file.h"
#include "player/avm2/vm.h"
#include "tests/support/abc_assembler.h"

namespace gleam::avm2 {

// Loads `abc` into a fresh VM, runs its last script and returns what it traced, one line each.
inline std::string RunAbc(const std::vector<std::uint8_t>& abc, VmLimits limits = {}) {
  std::string output;
  VM vm(limits);
  vm.set_trace_sink([&](const std::string& line) { output += line + "\n"; });
  vm.LoadAbc(ReadAbcFile(abc.data(), abc.size()), true);
  return output;
}

// Runs a script whose body `build` writes (it may leave nothing on the stack).
inline std::string RunCode(const std::function<void(test_support::CodeWriter&)>& build,
                           VmLimits limits = {}) {
  test_support::AbcAssembler abc;
  test_support::CodeWriter code(abc);
  build(code);
  return RunAbc(test_support::ScriptAbc(abc, code.Take()), limits);
}

// A table row: code that leaves one value, and the text trace() prints for it.
struct ValueCase {
  const char* name;
  std::function<void(test_support::CodeWriter&)> build;
  const char* expected;
};

inline void ExpectValues(const std::vector<ValueCase>& cases) {
  for (const ValueCase& c : cases) {
    const std::string output = RunCode([&](test_support::CodeWriter& code) {
      c.build(code);
      code.Trace();
    });
    EXPECT_EQ(output, std::string(c.expected) + "\n") << c.name;
  }
}

// Assembles `new Class(args...)`: `args` pushes the `argc` arguments.
inline test_support::CodeWriter& New(test_support::CodeWriter& c, const char* klass,
                                     const std::function<void(test_support::CodeWriter&)>& args,
                                     std::uint32_t argc) {
  c.GetLex(klass);
  args(c);
  return c.Construct(argc);
}

}  // namespace gleam::avm2

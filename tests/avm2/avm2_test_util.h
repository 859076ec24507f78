#pragma once

#include <functional>
#include <string>
#include <vector>

#include "player/avm2/abc_file.h"
#include "player/avm2/opcodes.h"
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

// One class a script defines: its name, its index among the file's classes and the name of
// its base class (all multiname indices except `index`).
struct ClassDefinition {
  std::uint32_t name, index, base;
};

// A one-script ABC file whose initialiser defines `classes` in order (each in a slot of the
// script's global) and then runs `body`.
inline std::vector<std::uint8_t> ClassesScriptAbc(test_support::AbcAssembler& abc,
                                                  const std::vector<ClassDefinition>& classes,
                                                  const std::vector<std::uint8_t>& body) {
  test_support::CodeWriter init(abc);
  init.Op(kGetLocal0).Op(kPushScope);
  std::vector<test_support::AbcAssembler::Trait> traits;
  for (const ClassDefinition& c : classes) {
    init.Op(kGetScopeObject)
        .U8(0)
        .OpU30(kGetLex, c.base)
        .OpU30(kNewClass, c.index)
        .OpU30(kInitProperty, c.name);
    traits.push_back({c.name, 4, static_cast<std::uint32_t>(traits.size() + 1), 0, c.index});
  }
  std::vector<std::uint8_t> code = init.Take();
  code.insert(code.end(), body.begin(), body.end());
  code.push_back(kReturnVoid);
  const std::uint32_t script = abc.Method();
  test_support::AbcAssembler::Body b;
  b.code = code;
  b.max_stack = 8;
  b.local_count = 4;
  abc.SetBody(script, b);
  abc.Script(script, traits);
  return abc.Bytes();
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

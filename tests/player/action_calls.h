/*
 * Declares Call, which appends a method call to an ActionAssembler program.
 */
#pragma once

#include <string>
#include <vector>

#include "tests/support/action_assembler.h"

namespace gleam::player::testing {

// Assembles object.method(args...), leaving the result on the stack.
inline test_support::ActionAssembler& Call(test_support::ActionAssembler& a, const std::string& object,
                                           const std::string& method,
                                           std::vector<test_support::PushValue> args = {}) {
  const int count = static_cast<int>(args.size());
  // Arguments go last-first so the first ends on top, under the count and object name: Call(a,
  // "o", "m", {1, 2}) pushes 2, 1, then 2 and "o".
  for (auto it = args.rbegin(); it != args.rend(); ++it) a.Push({*it});
  return a.Push({count, object})
      .Do(test_support::Op::kGetVariable)
      .Push({method})
      .Do(test_support::Op::kCallMethod);
}

}  // namespace gleam::player::testing

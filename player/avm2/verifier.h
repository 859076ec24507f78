#pragma once

#include <cstdint>
#include <vector>

#include "player/avm2/abc_file.h"

namespace gleam::avm2 {

// One decoded instruction. Branch targets are instruction indices; `a` and `b` are the
// operands (pool indices, counts, registers) as the opcode defines them.
struct Instruction {
  std::uint8_t op = 0;
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::int32_t target = -1;
};

struct Handler {
  std::uint32_t from = 0, to = 0, target = 0;  // instruction indices, [from, to)
  std::uint32_t type = 0, var_name = 0;        // multinames
};

// A verified method body, ready for the interpreter.
struct Code {
  std::vector<Instruction> instructions;
  std::vector<std::int32_t> switch_targets;  // lookupswitch: case targets, `a` indexes the first
  std::vector<Handler> handlers;
  std::uint32_t max_stack = 0;
  std::uint32_t local_count = 0;
  std::uint32_t max_scope = 0;  // local scope entries (max_scope_depth - init_scope_depth)
};

// Decodes and verifies a method body: every instruction is known and whole, every branch
// and handler lands on an instruction, stack and scope heights are the same on every path
// into an instruction and stay within the body's declared limits, registers are below the
// local count and pool operands are in range. Throws AbcError naming the fault.
Code VerifyBody(const AbcFile& file, const AbcMethodBody& body);

}  // namespace gleam::avm2

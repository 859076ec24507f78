/*
 * Checks the bytecode verifier on method bodies written byte by byte against a minimal constant
 * pool. Balanced code is accepted, with branch targets resolved to instruction indexes. Broken
 * code is refused with the VerifyError id each table row gives. Code that control never reaches is
 * left unchecked, and exception handlers start with the thrown value on the stack. RefusalId turns
 * each outcome of VerifyBody into one number, so the cases can sit in tables.
 */
#include "player/avm2/verifier.h"

#include <gtest/gtest.h>

#include "player/avm2/avm2_error.h"

namespace gleam::avm2 {
namespace {

AbcFile MinimalFile() {
  // Each constant pool holds only its entry 0 and there are no classes, so any higher index in a
  // body is out of range.
  AbcFile file;
  file.ints = {0};
  file.uints = {0};
  file.doubles = {0};
  file.strings = {""};
  file.namespaces = {{}};
  file.ns_sets = {{}};
  file.multinames = {{}};
  file.methods = {{}};
  return file;
}

// The defaults of max_stack 2, one local and max_scope 1 are the limits the overflow cases exceed.
AbcMethodBody Body(std::vector<std::uint8_t> code, std::uint32_t max_stack = 2, std::uint32_t locals = 1,
                   std::uint32_t max_scope = 1) {
  AbcMethodBody body;
  body.code = std::move(code);
  body.max_stack = max_stack;
  body.local_count = locals;
  body.max_scope_depth = max_scope;
  return body;
}

TEST(Verifier, AcceptsBalancedCodeAndResolvesBranches) {
  const AbcFile file = MinimalFile();
  // pushtrue; iffalse +3; pushbyte 1; pop; returnvoid
  const Code code = VerifyBody(file, Body({0x26, 0x12, 0x03, 0x00, 0x00, 0x24, 0x01, 0x29, 0x47}));
  ASSERT_EQ(code.instructions.size(), 5u);
  // Trace: pushtrue sits at byte 0, iffalse at bytes 1 to 4, pushbyte at 5, pop at 7 and
  // returnvoid at 8. The offset 3 counts from byte 5 and lands on byte 8, recorded as instruction
  // index 4.
  EXPECT_EQ(code.instructions[1].target, 4);  // the returnvoid
}

// The VerifyError id Flash Player reports for a body, or 0 when it has none of its own.
int RefusalId(const AbcFile& file, const AbcMethodBody& body) {
  // VerifyFailure is caught before AbcError, so it keeps its id; -1 means the body was accepted.
  try {
    VerifyBody(file, body);
  } catch (const VerifyFailure& failure) {
    return failure.id;
  } catch (const AbcError&) {
    return 0;
  }
  return -1;
}

TEST(Verifier, RefusesWhatTheInterpreterCouldNotRunSafely) {
  const AbcFile file = MinimalFile();
  const struct {
    const char* name;
    AbcMethodBody body;
    int id;
  } cases[] = {
      {"stack underflow", Body({0x29, 0x47}), 1024},
      {"stack beyond max_stack", Body({0x24, 1, 0x24, 2, 0x24, 3, 0x47}), 1023},
      {"branch into an operand", Body({0x24, 0x02, 0x29, 0x10, 0xFA, 0xFF, 0xFF, 0x47}), 1021},
      {"branch before the code", Body({0x10, 0xF0, 0xFF, 0xFF, 0x47}), 1021},
      {"unknown opcode", Body({0xFF, 0x47}), 1011},
      {"operand cut short", Body({0x24}), 0},
      {"register beyond the locals", Body({0x62, 0x09, 0x29, 0x47}), 1025},
      {"setlocal_3 with one local", Body({0x26, 0xD7, 0x47}), 1025},
      {"unbalanced join", Body({0x26, 0x11, 0x02, 0x00, 0x00, 0x24, 0x01, 0x47}), 1030},
      {"code falls off the end", Body({0x02}), 1020},
      {"scope stack overflow", Body({0xD0, 0x30, 0xD0, 0x30, 0x47}), 1017},
      {"scope stack underflow", Body({0x1D, 0x47}), 1018},
      {"getscopeobject beyond the scope stack", Body({0x65, 0x00, 0x29, 0x47}), 0},
      {"string index out of range", Body({0x2C, 0x07, 0x29, 0x47}), 1032},
      {"multiname index out of range", Body({0x5D, 0x09, 0x29, 0x47}), 0},
      {"class index out of range", Body({0x58, 0x28, 0x29, 0x47}), 1060},
      {"empty body", Body({}), 1043},
  };
  // The case name is streamed into any failure message.
  for (const auto& c : cases) EXPECT_EQ(RefusalId(file, c.body), c.id) << c.name;
}

TEST(Verifier, LeavesCodeThatControlNeverReachesUnchecked) {
  const AbcFile file = MinimalFile();
  const struct {
    const char* name;
    AbcMethodBody body;
  } cases[] = {
      {"unknown opcode after returnvoid", Body({0x47, 0xFF})},
      {"register beyond the locals after a jump", Body({0x10, 0x02, 0x00, 0x00, 0x62, 0x09, 0x47})},
      {"stack overflow in a handler over dead code",
       [] {
         // Control returns at byte 0, so the handler over the dead bytes after it is left
         // unchecked even though its three pushes exceed max_stack.
         AbcMethodBody body = Body({0x47, 0x02, 0x24, 1, 0x24, 2, 0x24, 3, 0x47});
         body.exceptions.push_back({1, 2, 2, 0, 0});
         return body;
       }()},
  };
  for (const auto& c : cases) EXPECT_NO_THROW(VerifyBody(file, c.body)) << c.name;
}

TEST(Verifier, HandlerTargetsStartWithTheExceptionOnTheStack) {
  const AbcFile file = MinimalFile();
  // try { nop } catch: pop; returnvoid  — the handler pops the exception it is given.
  AbcMethodBody body = Body({0x02, 0x47, 0x29, 0x47});
  body.exceptions.push_back({0, 1, 2, 0, 0});
  EXPECT_NO_THROW(VerifyBody(file, body));
  body.exceptions[0].target = 3;  // returnvoid with the exception left: still fine
  EXPECT_NO_THROW(VerifyBody(file, body));
  body.code = {0x02, 0x24, 0x01, 0x29, 0x47};
  body.exceptions[0].target = 2;  // into the operand of the pushbyte the try block reaches
  // Byte 2 starts no instruction, so this target is refused with the same id as a branch into an
  // operand.
  EXPECT_EQ(RefusalId(file, body), 1021);
}

}  // namespace
}  // namespace gleam::avm2

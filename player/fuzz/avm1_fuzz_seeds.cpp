// Writes seeds for avm1_fuzzer: action streams made by the test action assembler that reach
// arithmetic, strings, objects, functions, closures, exceptions, with and the built-ins.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/action_assembler.h"

using namespace gleam::test_support;

namespace {

// Writes one seed file: a single byte equal to the version minus 4, then the assembled action
// bytes. avm1_fuzzer reads the version back as 4 plus that byte modulo 7, so version 8 is stored
// as 4 and read back as 8.
void Save(const std::string& folder, const std::string& name, int version, const ActionAssembler& code) {
  const Bytes body = code.Build();
  std::ofstream out(folder + "/" + name, std::ios::binary);
  const char v = static_cast<char>(version - 4);
  out.write(&v, 1);
  out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: avm1_fuzz_seeds <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];

  ActionAssembler arithmetic;
  // Mixes number, string and boolean operands so that the arithmetic runs its type conversions.
  arithmetic.Push({1, "2", 3.5, true}).Do(Op::kAdd2).Do(Op::kMultiply).Do(Op::kSubtract).Do(Op::kTrace);
  // A string that is not a clean number, a division by zero and an unsigned shift of -1 reach the
  // edge cases of number conversion.
  arithmetic.Push({"12a", 0}).Do(Op::kDivide).Do(Op::kTrace).Push({-1, 3}).Do(Op::kBitURShift).Do(Op::kTrace);
  Save(folder, "arithmetic4", 4, arithmetic);
  // The same stream is saved under versions 4 and 8, so conversions that differ by version each
  // get a seed.
  Save(folder, "arithmetic8", 8, arithmetic);

  ActionAssembler strings;
  strings.ConstantPool({"s", "abc", "length"});
  // Pool entries 0 and 1 set the variable s to "abc"; entry 2 names the length member read below.
  strings.Push({PushValue::Constant(0), PushValue::Constant(1)}).Do(Op::kSetVariable);
  strings.Push({PushValue::Constant(0)})
      .Do(Op::kGetVariable)
      .Push({2, 1})
      .Do(Op::kStringExtract)
      .Do(Op::kTrace);
  strings.Push({PushValue::Constant(0)})
      .Do(Op::kGetVariable)
      .Push({PushValue::Constant(2)})
      .Do(Op::kGetMember);
  strings.Do(Op::kTrace).Push({65}).Do(Op::kAsciiToChar).Do(Op::kCharToAscii).Do(Op::kTrace);
  Save(folder, "strings", 6, strings);

  ActionAssembler body;
  body.Push({"x"}).Do(Op::kGetVariable).Push({1}).Do(Op::kAdd2).Do(Op::kReturn);
  ActionAssembler functions;
  // Pushes the argument 41, the argument count 1 and the name, then calls f, which is defined over
  // body.
  functions.DefineFunction("f", {"x"}, body).Push({41, 1, "f"}).Do(Op::kCallFunction).Do(Op::kTrace);
  // Defines the same body again, this time through DefineFunction2 with its parameter bound to
  // register 1.
  functions.DefineFunction2("g", {{1, "x"}}, 3, 0x2A, body);
  functions.Push({1, 1, "g"}).Do(Op::kCallFunction).Do(Op::kTrace);
  functions.Push({"o", 0, "Object"}).Do(Op::kNewObject).Do(Op::kSetVariable);
  // Stores an anonymous function as member m of the new object o; the next line calls it as a
  // method with one argument.
  functions.Push({"o"}).Do(Op::kGetVariable).Push({"m"}).DefineFunction("", {"x"}, body).Do(Op::kSetMember);
  functions.Push({2, 1, "o"}).Do(Op::kGetVariable).Push({"m"}).Do(Op::kCallMethod).Do(Op::kTrace);
  // Enumerates the members of o and traces each one until a null value compares equal, then the
  // loop jumps to done.
  functions.Push({"o"}).Do(Op::kEnumerate).Label("next").Do(Op::kPushDuplicate).Push({PushValue::Null()});
  functions.Do(Op::kEquals2).If("done").Do(Op::kTrace).Jump("next").Label("done").Do(Op::kPop);
  Save(folder, "functions", 7, functions);

  ActionAssembler thrower, handler, cleanup;
  thrower.Push({"boom"}).Do(Op::kThrow);
  handler.TraceVariable("e");
  cleanup.Trace("finally");
  ActionAssembler exceptions;
  ActionAssembler::TryBlocks blocks;
  blocks.body = &thrower;
  blocks.handler = &handler;
  blocks.cleanup = &cleanup;
  blocks.catch_name = "e";
  // A try block with a catch into e and a finally block, wrapped around a body that throws.
  exceptions.Try(blocks);
  ActionAssembler with_body;
  with_body.TraceVariable("v");
  // Builds an object whose member v is set to 5 and runs with_body inside a with on that object.
  exceptions.Push({"v", 5, 1}).Do(Op::kInitObject).With(with_body);
  Save(folder, "exceptions", 7, exceptions);

  ActionAssembler builtins;
  builtins.Push({"x", 10, 1, "parseInt"}).Do(Op::kCallFunction).Do(Op::kTrace);
  builtins.Push({1, 2, 3, 3}).Do(Op::kInitArray).Do(Op::kTrace);
  builtins.Push({"Function"}).Do(Op::kGetVariable).Push({"prototype"}).Do(Op::kGetMember).Push({"call"});
  builtins.Do(Op::kGetMember).Do(Op::kTypeOf).Do(Op::kTrace);
  Save(folder, "builtins", 8, builtins);
  return 0;
}

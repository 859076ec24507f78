/*
 * Checks ReadAbcFile against a small assembled file, every truncated prefix of it, hand-built
 * malformed files and a code-size limit. Every failure must surface as AbcError.
 */
#include <gtest/gtest.h>

#include "player/avm2/abc_file.h"
#include "player/avm2/avm2_error.h"
#include "tests/support/abc_assembler.h"

namespace gleam::avm2 {
namespace {

using test_support::AbcAssembler;
using test_support::CodeWriter;

// One script whose body pushes "hello" and traces it, which puts the string in the file's string
// pool.
std::vector<std::uint8_t> SmallFile() {
  AbcAssembler abc;
  CodeWriter code(abc);
  code.PushString("hello").Trace();
  return test_support::ScriptAbc(abc, code.Take());
}

TEST(AbcReader, ReadsPoolsMethodsAndBodies) {
  const auto bytes = SmallFile();
  const auto file = ReadAbcFile(bytes.data(), bytes.size());
  EXPECT_EQ(file->major_version, 46);
  ASSERT_EQ(file->scripts.size(), 1u);
  ASSERT_EQ(file->bodies.size(), 1u);
  // The script's init method points at the only body, index 0.
  EXPECT_EQ(file->methods[file->scripts[0].init].body, 0);
  EXPECT_NE(std::find(file->strings.begin(), file->strings.end(), "hello"), file->strings.end());
}

// Every cut of a good file is refused with AbcError: the reader never reads past the end.
TEST(AbcReader, EveryTruncationIsRefused) {
  const auto bytes = SmallFile();
  // Sizes run from 0 to one byte short of the whole file.
  for (std::size_t size = 0; size < bytes.size(); ++size)
    EXPECT_THROW(ReadAbcFile(bytes.data(), size), AbcError) << "cut at " << size;
}

// Variable-length encoding: seven bits per byte from the low end, with the high bit set while more
// bytes follow. 300 becomes 0xAC 0x02, and 0 still writes a single byte.
std::vector<std::uint8_t> U30(std::uint32_t v) {
  std::vector<std::uint8_t> out;
  do {
    std::uint8_t b = v & 0x7F;
    v >>= 7;
    if (v) b |= 0x80;
    out.push_back(b);
  } while (v);
  return out;
}

// Files built field by field: version 46, then the pools as given.
std::vector<std::uint8_t> File(std::initializer_list<std::vector<std::uint8_t>> parts) {
  // Two little-endian 16-bit values with major version 46 second, the slot the wrong-version case
  // sets to 47.
  std::vector<std::uint8_t> out{16, 0, 46, 0};
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(AbcReader, HostileDataIsRefused) {
  const std::vector<std::uint8_t> empty_pools{0, 0, 0, 0, 0, 0, 0};
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"wrong major version", {16, 0, 47, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
      {"huge string count", File({{0, 0, 0}, U30(0x3FFFFFFF)})},
      {"string longer than the file", File({{0, 0, 0, 2}, U30(1000), {'a'}})},
      {"namespace names a missing string", File({{0, 0, 0, 0, 2, 0x16, 5}})},
      {"unknown namespace kind", File({{0, 0, 0, 0, 2, 0x42, 0}})},
      {"unknown multiname kind", File({{0, 0, 0, 0, 0, 0, 2, 0x55}})},
      {"multiname without namespace set", File({{0, 0, 0, 0, 0, 0, 2, 0x09, 0, 0}})},
      {"no scripts", File({empty_pools, {0, 0, 0, 0, 0}})},
      {"script names a missing method", File({empty_pools, {0, 0, 0, 1, 7, 0, 0}})},
      {"body for a missing method",
       File({empty_pools, {1, 0, 0, 0, 0, 0}, {0, 1, 0, 0}, {1, 9, 1, 1, 0, 1, 1, 0x47, 0, 0}})},
      {"body with fewer locals than parameters",
       File({empty_pools, {1, 2, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0}, {1, 0, 1, 1, 0, 1, 1, 0x47, 0, 0}})},
      {"exception range outside the code", File({empty_pools,
                                                 {1, 0, 0, 0, 0},
                                                 {0, 0, 1, 0, 0},
                                                 {1, 0, 1, 1, 0, 1, 1, 0x47, 1, 0, 9, 0, 0, 0, 0}})},
  };
  // Each case is named after what is wrong with it, and the name is printed if a case is accepted.
  for (const auto& c : cases) EXPECT_THROW(ReadAbcFile(c.bytes.data(), c.bytes.size()), AbcError) << c.name;
}

TEST(AbcReader, LimitsBoundPoolsAndBodies) {
  AbcLimits limits;
  // Two bytes are fewer than SmallFile's script body needs, so this limit alone makes the read
  // fail.
  limits.max_code_bytes = 2;
  const auto bytes = SmallFile();
  EXPECT_THROW(ReadAbcFile(bytes.data(), bytes.size(), limits), AbcError);
}

}  // namespace
}  // namespace gleam::avm2

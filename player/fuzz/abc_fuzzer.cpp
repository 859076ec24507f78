// libFuzzer harness over ABC data: the reader, the verifier of every body, and a run of the
// last script under a small instruction budget.
#include <cstddef>
#include <cstdint>

#include "player/avm2/abc_file.h"
#include "player/avm2/avm2_error.h"
#include "player/avm2/verifier.h"
#include "player/avm2/vm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gleam::avm2;
  std::shared_ptr<const AbcFile> file;
  try {
    file = ReadAbcFile(data, size);
  } catch (const AbcError&) {
    return 0;
  }
  for (const AbcMethodBody& body : file->bodies) {
    try {
      VerifyBody(*file, body);
    } catch (const AbcError&) {
    }
  }
  VmLimits limits;
  limits.instruction_budget = 200000;
  limits.max_call_depth = 64;
  VM vm(limits);
  vm.set_trace_sink([](const std::string&) {});
  vm.LoadAbc(file, true);
  vm.SafePoint(true);
  return 0;
}

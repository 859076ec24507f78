// Reads the frame rectangle from arbitrary bytes as the main window does before a load. Any
// crash, hang or sanitizer report is a fault: bad headers must end in MovieError.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "converter/movie/swf_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    gleam::movie::TSWFParser().ReadFrameRectFromBytes(std::vector<std::uint8_t>(data, data + size));
  } catch (const gleam::movie::MovieError&) {
  }
  return 0;
}

// A quick look at the language cases of the scripted corpus: the root timeline's DoAction
// and DoInitAction blocks of the first frames run on the fake hosts, their trace output
// compared with Flash Player's. Clips, events and loading are not there, so this is a
// progress table for the language alone (set GLEAMCAST_AVM1_TABLE=1 to print it); the
// player's conformance run is the real measure.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tests/avm1/script_fixture.h"

namespace gleam::avm1::testing {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a missing case.json or expected.txt reads
// as empty.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The movie after its 8-byte header, or empty when it cannot be read.
std::vector<std::uint8_t> MovieBody(const std::string& file, int* version) {
  // The version byte is read before the signature is checked, so it is written even for a body
  // that is then refused. The 32-bit length that follows is little-endian.
  if (file.size() < 8) return {};
  *version = static_cast<unsigned char>(file[3]);
  const std::uint32_t length = static_cast<std::uint8_t>(file[4]) | static_cast<std::uint8_t>(file[5]) << 8 |
                               static_cast<std::uint8_t>(file[6]) << 16 |
                               static_cast<std::uint32_t>(static_cast<std::uint8_t>(file[7])) << 24;
  // An uncompressed movie is simply the rest of the file. A zlib-compressed one is inflated into a
  // buffer sized by the header's length, capped at 64 MiB, and any other signature gives an empty
  // body.
  if (file[0] == 'F') return std::vector<std::uint8_t>(file.begin() + 8, file.end());
  if (file[0] != 'C' || length > (64u << 20)) return {};
  std::vector<std::uint8_t> out(length);
  uLongf out_size = length;
  uLong source_size = static_cast<uLong>(file.size() - 8);
  const int rc =
      uncompress2(out.data(), &out_size, reinterpret_cast<const Bytef*>(file.data() + 8), &source_size);
  // Z_BUF_ERROR means the output buffer filled up; whatever fit is kept rather than dropped.
  if (rc != Z_OK && rc != Z_BUF_ERROR) return {};
  out.resize(out_size);
  return out;
}

// One action tag of the root timeline: its frame index, whether it is a DoInitAction, and the byte
// range of its actions within the body.
struct Block {
  int frame;
  bool init;
  std::size_t begin, end;
};

std::vector<Block> RootBlocks(const std::vector<std::uint8_t>& body) {
  std::vector<Block> blocks;
  if (body.empty()) return blocks;
  // The first 5 bits of the stage rectangle give the bit width n of its four fields. The rectangle
  // takes 5 + 4n bits rounded up to whole bytes, and 4 bytes of frame rate and frame count follow.
  // For n = 15, 65 bits round up to 9 bytes, so the tags start at byte 13.
  const int rect_bits = body[0] >> 3;
  std::size_t pos = (5 + 4 * static_cast<std::size_t>(rect_bits) + 7) / 8 + 4;
  int frame = 0;
  while (pos + 2 <= body.size()) {
    // The tag code is the top 10 bits and the length is the low 6 bits. A length of 0x3F means a
    // 32-bit length follows.
    const int header = body[pos] | body[pos + 1] << 8;
    pos += 2;
    const int code = header >> 6;
    std::size_t length = header & 0x3F;
    if (length == 0x3F) {
      if (pos + 4 > body.size()) break;
      length = body[pos] | body[pos + 1] << 8 | body[pos + 2] << 16 |
               static_cast<std::size_t>(body[pos + 3]) << 24;
      pos += 4;
    }
    // A truncated tag or the End tag (0) stops the scan. ShowFrame (1) advances the frame,
    // DoAction (12) is taken whole, and DoInitAction (59) skips its 2-byte sprite id.
    if (pos + length > body.size()) break;
    if (code == 0) break;
    if (code == 1) ++frame;
    if (code == 12) blocks.push_back({frame, false, pos, pos + length});
    if (code == 59 && length >= 2) blocks.push_back({frame, true, pos + 2, pos + length});
    pos += length;
  }
  return blocks;
}

// NULs and the CR of each CRLF are dropped, so the output and the expected text compare equal
// regardless of line endings.
std::string Normalise(std::string s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\0') continue;
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    out.push_back(s[i]);
  }
  return out;
}

// Reads the number after the first colon that follows "frames". Without that key one frame is run,
// and a value atoi cannot read gives 0 frames.
int FramesOf(const std::string& case_json) {
  const auto at = case_json.find("\"frames\"");
  if (at == std::string::npos) return 1;
  return std::atoi(case_json.c_str() + case_json.find(':', at) + 1);
}

TEST(CorpusLanguageTable, RootScriptsOfTheAvm1Cases) {
  const char* dir = std::getenv("GLEAMCAST_CORPUS_DIR");
  const char* wanted = std::getenv("GLEAMCAST_AVM1_TABLE");
  // The table only runs when both variables are set and the corpus has a scripted directory.
  if (dir == nullptr || wanted == nullptr || !fs::exists(fs::path(dir) / "scripted")) GTEST_SKIP();
  const char* filter = std::getenv("GLEAMCAST_AVM1_CASE");
  std::vector<fs::path> cases;
  for (const auto& entry : fs::directory_iterator(fs::path(dir) / "scripted")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("avm1__", 0) != 0) continue;
    if (filter && name.find(filter) == std::string::npos) continue;
    cases.push_back(entry.path());
  }
  // The cases are sorted so the table lines come out in the same order on every run.
  std::sort(cases.begin(), cases.end());
  int passed = 0;
  for (const fs::path& c : cases) {
    const std::string json = ReadAll(c / "case.json");
    const int frames = FramesOf(json);
    // The version stays 10 when the movie is too short to have a version byte.
    int version = 10;
    auto body =
        std::make_shared<const std::vector<std::uint8_t>>(MovieBody(ReadAll(c / "test.swf"), &version));
    ScriptRig rig(version);
    for (int f = 0; f < frames; ++f) {
      // Within a frame, every DoInitAction block runs before the DoAction blocks, and each runs
      // against the root clip.
      for (const Block& b : RootBlocks(*body))
        if (b.frame == f && b.init) rig.engine->RunActions(body, b.begin, b.end, rig.display.root);
      for (const Block& b : RootBlocks(*body))
        if (b.frame == f && !b.init) rig.engine->RunActions(body, b.begin, b.end, rig.display.root);
      // The clock advances one frame at 24 frames per second, about 41.67 ms, before due timers
      // run.
      rig.host.time_ms += 1000.0 / 24;
      rig.engine->RunTimers();
    }
    const std::string expected = Normalise(ReadAll(c / "expected.txt"));
    const std::string actual = Normalise(rig.host.output);
    std::string first_diff;
    if (actual == expected) {
      ++passed;
    } else {
      // Lines are compared one by one to report the first difference, with <end> shown where one
      // side runs out.
      std::istringstream a(actual), e(expected);
      std::string la, le;
      int line = 1;
      while (true) {
        const bool ga = static_cast<bool>(std::getline(a, la));
        const bool ge = static_cast<bool>(std::getline(e, le));
        if (!ga && !ge) break;
        if (!ga || !ge || la != le) {
          first_diff = "line " + std::to_string(line) + ": got '" + (ga ? la : "<end>") + "' want '" +
                       (ge ? le : "<end>") + "'";
          break;
        }
        ++line;
      }
    }
    std::cout << c.filename().string() << "\t" << (actual == expected ? "pass" : "FAIL") << "\t" << first_diff
              << "\n";
    // With a case filter, the full output and the host's warnings are printed as well.
    if (filter && actual != expected) std::cout << "---- got\n" << actual << "---- warnings\n";
    if (filter)
      for (const auto& w : rig.host.warnings) std::cout << w << "\n";
  }
  std::cout << "passed " << passed << " of " << cases.size() << "\n";
}

}  // namespace
}  // namespace gleam::avm1::testing

// The scripted corpus's ActionScript 3 cases: each movie is played for its frames with a
// trace sink and the output compared with what Flash Player printed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

#include "player/avm2/stage_engine.h"
#include "player/movie.h"
#include "player/stage.h"
#include "player/swf_error.h"

namespace gleam::avm2 {
namespace {

namespace fs = std::filesystem;

// The clock the outputs were recorded with: 2001-02-03 04:05:06 in UTC+05:45.
constexpr std::int64_t kClockStartMs = 981152406000;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string Normalize(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\0') continue;
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

struct CaseResult {
  bool exact = false;
  std::string output;
};

CaseResult RunCase(const fs::path& dir, int frames) {
  CaseResult result;
  const std::string bytes = ReadText(dir / "test.swf");
  std::unique_ptr<player::Movie> movie;
  try {
    movie = player::Movie::Parse(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  } catch (const player::SwfError& error) {
    result.output = std::string("(movie rejected: ") + error.what() + ")\n";
    return result;
  }
  player::ScriptEnvironment environment;
  environment.clock_start_ms = kClockStartMs;
  // As the command line plays it: from its file, which LoaderInfo describes.
  environment.movie_path = (dir / "test.swf").string();
  environment.trace = [&](std::string_view line) {
    result.output.append(line);
    result.output.push_back('\n');
  };
  player::Stage stage(*movie);
  StageEngine engine(*movie, stage, environment);
  stage.SetScriptEngine(&engine);
  stage.SetTraceOutput(environment.trace);
  stage.Start();
  for (int frame = 1; frame < frames; ++frame) stage.Advance();
  return result;
}

int FramesOf(const std::string& case_json) {
  static const std::regex frames_pattern("\"frames\"\\s*:\\s*(\\d+)");
  std::smatch match;
  // The case's own "frames" comes before the images' entries.
  if (std::regex_search(case_json, match, frames_pattern)) return std::stoi(match[1]);
  return 1;
}

// Exact passes are a floor: fewer means a regression.
constexpr int kExactFloor = 390;

TEST(Avm2Conformance, ScriptedCorpus) {
  const char* corpus = std::getenv("GLEAMCAST_CORPUS_DIR");
  const fs::path root = corpus ? fs::path(corpus) / "scripted" : fs::path();
  if (!corpus || !fs::exists(root)) GTEST_SKIP() << "corpus not found";
  setenv("TZ", "Asia/Kathmandu", 1);
  tzset();
  std::vector<fs::path> cases;
  for (const auto& entry : fs::directory_iterator(root)) {
    const std::string json = ReadText(entry.path() / "case.json");
    if (json.find("\"avm\": 2") != std::string::npos) cases.push_back(entry.path());
  }
  std::sort(cases.begin(), cases.end());
  const char* filter = std::getenv("GLEAMCAST_AVM2_CASE");
  // Set to a folder to keep each case's output there, for grouping the failures by cause.
  const char* output_dir = std::getenv("GLEAMCAST_AVM2_OUTPUT_DIR");
  int exact = 0, total = 0;
  std::ofstream report("avm2_conformance.txt");
  for (const fs::path& dir : cases) {
    if (filter && dir.filename().string().find(filter) == std::string::npos) continue;
    ++total;
    const int frames = FramesOf(ReadText(dir / "case.json"));
    const CaseResult result = RunCase(dir, frames);
    const std::string expected = Normalize(ReadText(dir / "expected.txt"));
    const bool pass = Normalize(result.output) == expected;
    exact += pass;
    if (output_dir) std::ofstream(fs::path(output_dir) / (dir.filename().string() + ".txt")) << result.output;
    report << (pass ? "PASS " : "FAIL ") << dir.filename().string() << "\n";
    if (filter && !pass) std::cout << "--- got\n" << result.output << "--- expected\n" << expected;
  }
  std::cout << "AVM2 conformance: " << exact << " of " << total << " exact\n";
  EXPECT_GE(exact, filter ? 0 : kExactFloor);
}

}  // namespace
}  // namespace gleam::avm2

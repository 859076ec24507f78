// The scripted corpus as a dashboard: every case's movie plays for its frames through the path
// of `gleamcast-cli trace`, under the conditions the outputs were recorded in, and its trace
// output is compared with Flash Player's. Mismatches are listed, not failed; a crash, an
// escaping exception or a case running past its time bound fails the test.
//
// GLEAMCAST_SCRIPTED_AVM selects the kinds of cases: "1" (default), "2" or "1,2".
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "player/render/movie_player.h"

namespace gleam::player::testing {
namespace {

namespace fs = std::filesystem;

// Milliseconds since the Unix epoch given to scripts as their clock start, so the times they trace
// match the recorded outputs.
constexpr std::int64_t kRecordedClockMs = 981152406000;  // 2001-02-03T04:05:06+05:45
// Applied through TZ before any case runs, so scripts that convert to local time see the recorded
// zone.
constexpr const char* kRecordedTimeZone = "Asia/Kathmandu";
// Wall time per case, including load and every tick; going past it fails the test through
// EXPECT_LT, and the run goes on.
constexpr double kCaseTimeBoundSeconds = 20.0;

std::string ReadText(const fs::path& path) {
  // If the file cannot be opened, nothing is streamed and the result is an empty string.
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Trace output as compared: "\r\n" read as "\n", null characters dropped.
std::string Normalised(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Example: "a\r\nb\0" becomes "a\nb"; a '\r' not followed by '\n' is kept.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\0') continue;
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

// The defaults apply to any key that case.json leaves out; with no "avm" key, avm is 0, which no
// setting of GLEAMCAST_SCRIPTED_AVM selects.
struct CaseEntry {
  std::string movie = "test.swf";
  int avm = 0;
  int frames = 1;
  std::string expected = "expected.txt";
};

CaseEntry ReadCase(const fs::path& json_path) {
  const std::string json = ReadText(json_path);
  CaseEntry entry;
  std::smatch match;
  // Each key is found by regular expression anywhere in the text, taking the first match; this is
  // not a JSON parse.
  if (std::regex_search(json, match, std::regex(R"re("movie"\s*:\s*"([^"]*)")re"))) entry.movie = match[1];
  if (std::regex_search(json, match, std::regex(R"re("avm"\s*:\s*(\d+))re"))) entry.avm = std::stoi(match[1]);
  if (std::regex_search(json, match, std::regex(R"re("frames"\s*:\s*(\d+))re")))
    entry.frames = std::stoi(match[1]);
  if (std::regex_search(json, match, std::regex(R"re("expected_output"\s*:\s*"([^"]*)")re")))
    entry.expected = match[1];
  return entry;
}

// The first line where two outputs differ, as "line N: expected «...», got «...»".
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  std::istringstream a(expected), b(actual);
  std::string x, y;
  for (int line = 1;; ++line) {
    const bool has_x = static_cast<bool>(std::getline(a, x));
    const bool has_y = static_cast<bool>(std::getline(b, y));
    // Both outputs ran out with every line equal, so they differ only in line ends, for example
    // "a\n" against "a".
    if (!has_x && !has_y) return "differs in line ends";
    if (has_x != has_y || x != y) {
      const auto shown = [](bool has, const std::string& s) {
        // Lines over 60 characters are cut to 60 plus "...", and a side that has ended is shown as
        // "(end)".
        return has ? "\"" + (s.size() > 60 ? s.substr(0, 60) + "..." : s) + "\"" : std::string("(end)");
      };
      return "line " + std::to_string(line) + ": expected " + shown(has_x, x) + ", got " + shown(has_y, y);
    }
  }
}

struct Outcome {
  std::string name;
  bool passed = false;
  std::string detail;
};

Outcome RunCase(const fs::path& folder, const CaseEntry& entry) {
  Outcome outcome{folder.filename().string(), false, {}};
  std::string output;
  ScriptEnvironment environment;
  // Every case starts from the same recorded clock.
  environment.clock_start_ms = kRecordedClockMs;
  environment.trace = [&output](std::string_view line) {
    // Each trace call becomes one line, so the output ends with '\n' whenever anything was traced.
    output.append(line);
    output.push_back('\n');
  };
  try {
    MoviePlayer player;
    player.SetScriptEnvironment(environment);
    player.Load((folder / entry.movie).string());
    player.Play();
    // Loading already shows the first frame, so `frames` frames take frames - 1 ticks.
    for (int i = 1; i < entry.frames; ++i) player.Tick();
  } catch (const SwfError& error) {
    outcome.detail = std::string("not loaded: ") + error.what();
    return outcome;
  }
  // The expected file is read after the run, and both sides are normalised before comparing.
  const std::string expected = Normalised(ReadText(folder / entry.expected));
  outcome.passed = Normalised(output) == expected;
  if (!outcome.passed) outcome.detail = FirstDifference(expected, Normalised(output));
  return outcome;
}

TEST(ScriptedConformance, TraceOutputOfEveryCase) {
  const char* corpus = std::getenv("GLEAMCAST_CORPUS_DIR");
  const fs::path root = corpus ? fs::path(corpus) / "scripted" : fs::path();
  if (!corpus || !fs::is_directory(root)) GTEST_SKIP() << "the scripted corpus is not present";
  const char* kinds_text = std::getenv("GLEAMCAST_SCRIPTED_AVM");
  const std::string kinds = kinds_text ? kinds_text : "1";

  // POSIX setenv followed by tzset, so the C library's local-time functions pick up the new zone
  // in this process.
  setenv("TZ", kRecordedTimeZone, 1);
  tzset();

  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(root))
    if (entry.is_directory() && fs::exists(entry.path() / "case.json")) folders.push_back(entry.path());
  // Directory iteration order is unspecified; sorting keeps the table in a stable order.
  std::sort(folders.begin(), folders.end());

  std::ostringstream table;
  int passed = 0, total = 0;
  for (const fs::path& folder : folders) {
    const CaseEntry entry = ReadCase(folder / "case.json");
    // Substring match: "1,2" contains both "1" and "2", so it selects both kinds.
    if (kinds.find(std::to_string(entry.avm)) == std::string::npos) continue;
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = RunCase(folder, entry);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, kCaseTimeBoundSeconds) << outcome.name << " ran past its time bound";
    ++total;
    passed += outcome.passed ? 1 : 0;
    // The name is padded to 60 columns so the pass/FAIL column lines up.
    table << std::left << std::setw(60) << outcome.name << (outcome.passed ? "pass  " : "FAIL  ")
          << outcome.detail << "\n";
  }
  table << "\n"
        << passed << " of " << total << " cases pass (" << std::fixed << std::setprecision(1)
        << (total ? 100.0 * passed / total : 0.0) << "%), avm " << kinds << "\n";
  std::cout << table.str();
  // Beside the test program, in the build folder.
  const std::string kind_name = kinds == "1" || kinds == "2" ? kinds : "all";
  const fs::path report =
      fs::read_symlink("/proc/self/exe").parent_path() / ("scripted_conformance_avm" + kind_name + ".txt");
  // The temporary stream writes the table and is closed at the end of the statement.
  std::ofstream(report) << table.str();
  std::cout << "table written to " << report.string() << "\n";
}

}  // namespace
}  // namespace gleam::player::testing

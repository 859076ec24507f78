// Frames per second of the player's renderer on every movie of the fidelity corpus, at the
// stage's own size and at twice that size (tick + paint into a 24-bit bitmap per frame), at
// the stage quality given by --render-quality=Q (high unless given).
// The corpus is found through GLEAMCAST_CORPUS_DIR or beside the project's root.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "player/render/movie_player.h"

namespace {

namespace fs = std::filesystem;

// With GLEAMCAST_CORPUS_DIR set, the corpus is its fidelity subfolder. Otherwise three parent_path
// steps climb from the source path taken from __FILE__ to the folder that holds the project, and
// shared/corpus/fidelity is looked for there.
fs::path CorpusRoot() {
  if (const char* dir = std::getenv("GLEAMCAST_CORPUS_DIR")) return fs::path(dir) / "fidelity";
  return fs::path(__FILE__).parent_path().parent_path().parent_path() / "shared" / "corpus" / "fidelity";
}

// Collects the frames-per-second figure of every run to print the medians at the end.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  // Puts each run's fps into the 2x or the 1x list, depending on whether "/2x" is in its name.
  // Runs without the counter add nothing, such as runs skipped because their movie failed to load.
  // The base class still prints every run.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto it = run.counters.find("fps");
      if (it == run.counters.end()) continue;
      (run.benchmark_name().find("/2x") != std::string::npos ? double_size : own_size).push_back(it->second);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::vector<double> own_size, double_size;
};

// Takes its argument by value, so sorting leaves the reporter's lists alone. An even count
// averages the two middle values, e.g. {10, 20, 30, 40} gives 25, and an empty list gives 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Runs first so that the library takes its own flags out of argv. Every word left must be
  // --render-quality=Q; anything else ends the program with status 2.
  benchmark::Initialize(&argc, argv);
  gleam::player::StageQuality quality = gleam::player::kDefaultStageQuality;
  constexpr std::string_view kQualityFlag = "--render-quality=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const auto parsed = argument.substr(0, kQualityFlag.size()) == kQualityFlag
                            ? gleam::player::ParseStageQuality(argument.substr(kQualityFlag.size()))
                            : std::nullopt;
    if (!parsed) {
      std::fprintf(stderr, "unknown argument %s (--render-quality=%s)\n", argv[i],
                   std::string(gleam::player::kStageQualityNameList).c_str());
      return 2;
    }
    quality = *parsed;
  }
  const fs::path root = CorpusRoot();
  // A missing corpus is reported but is not an error: the program exits 0 without running any
  // benchmark.
  if (!fs::is_directory(root)) {
    std::fprintf(stderr, "fidelity corpus not found at %s\n", root.string().c_str());
    return 0;
  }
  // The std::set sorts the movie folders, so benchmarks are registered and run in name order;
  // folders without a movie.swf are left out.
  std::set<fs::path> cases;
  for (const auto& entry : fs::directory_iterator(root))
    if (fs::exists(entry.path() / "movie.swf")) cases.insert(entry.path());
  for (const fs::path& dir : cases) {
    for (int scale : {1, 2}) {
      const std::string name = dir.filename().string() + (scale == 1 ? "/1x" : "/2x");
      benchmark::RegisterBenchmark(name.c_str(), [dir, scale, quality](benchmark::State& state) {
        gleam::player::MoviePlayer player;
        player.SetQuality(quality);
        try {
          player.Load((dir / "movie.swf").string());
        } catch (const gleam::player::SwfError& error) {
          state.SkipWithError(error.what());
          return;
        }
        // max(1, ...) keeps the bitmap at least 1x1 for a movie that reports a zero size. At 2x, a
        // 550x400 stage paints into 1100x800.
        gleam::imaging::Bitmap picture(std::max(1, player.FrameWidth() * scale),
                                       std::max(1, player.FrameHeight() * scale));
        for (auto _ : state) {
          player.Tick();
          player.Paint(picture);
          benchmark::DoNotOptimize(picture.data());
        }
        // Iterations per measured second; each iteration is one Tick and one Paint, that is, one
        // frame.
        state.counters["fps"] =
            benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
      })->Unit(benchmark::kMicrosecond);
    }
  }
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The movie count is the number of 1x runs that reported fps, so movies skipped on load are not
  // counted.
  std::printf("median frames per second at %s quality: own size %.0f, twice the size %.0f (%zu movies)\n",
              std::string(gleam::player::StageQualityName(quality)).c_str(), Median(reporter.own_size),
              Median(reporter.double_size), reporter.own_size.size());
  benchmark::Shutdown();
  return 0;
}

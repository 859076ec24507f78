// The optimizer and the writer spread frames over worker threads; the file, the warnings
// and the progress they report must not depend on how many threads there are.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "converter/gif/frame_workers.h"
#include "converter/gif/gif_image.h"
#include "tests/gif/optimize_test_documents.h"

namespace gleam::gif::testing {
namespace {

constexpr int kWidth = 37;
constexpr int kHeight = 23;

// A small deterministic generator, so that every run builds the same documents.
class Lcg {
 public:
  int Next(int bound) {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int>((state_ >> 16) % static_cast<unsigned>(bound));
  }

 private:
  unsigned state_ = 7;
};

// Frames that repeat much of the frame before (so that merging and cropping find work),
// some identical to it (so that they are dropped and pass on their delay), with their own
// colour tables unless `global_every` makes every such frame use the global table.
struct Recipe {
  const char* name;
  int frames;
  int global_every;       // 0: never
  int outside_every;      // 0: never; else such frames get an index outside their table
  int transparent_every;  // 0: never; else such frames start with a transparent index
  int dispose_previous_every;
};

std::string Build(const Recipe& recipe, int workers, std::vector<std::string>& reports) {
  SetFrameWorkerCount(workers);
  TGIFImage image;
  image.WarningHandler = [&](const TGIFImage&, int, const std::string& message) {
    reports.push_back(message);
  };
  image.OnProgress = [&](const TGIFImage&, TProgressStage, int percent, const std::string& message) {
    reports.push_back(message + std::to_string(percent));
  };
  image.GlobalColors().Assign(DistinctColours(40, 3));
  Lcg random;
  std::vector<std::uint8_t> picture = Filled(kWidth, kHeight, 1);
  for (int f = 0; f < recipe.frames; ++f) {
    if (f % 5 != 4) {  // every fifth frame repeats the one before
      const int left = random.Next(kWidth), top = random.Next(kHeight);
      const int right = left + random.Next(kWidth - left) + 1, bottom = top + random.Next(kHeight - top) + 1;
      const auto colour = static_cast<std::uint8_t>(random.Next(30));
      for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) picture[static_cast<std::size_t>(y) * kWidth + x] = colour;
    }
    FrameDef frame_def{kWidth, kHeight, picture, {}, f % 3 == 0 ? -1 : 60000 + f};
    const bool global = recipe.global_every > 0 && f % recipe.global_every == 1;
    // Tables of different colour orders, so that equal colours have different indices.
    if (!global) frame_def.local_colors = DistinctColours(32, f % 2 == 0 ? 3 : 1);
    if (recipe.outside_every > 0 && f % recipe.outside_every == 2) frame_def.indices[5] = 250;
    TGIFSubImage& frame = AppendFrame(image, frame_def);
    if (recipe.transparent_every > 0 && f % recipe.transparent_every == 3) MakeTransparent(frame, 7);
    if (recipe.dispose_previous_every > 0 && f % recipe.dispose_previous_every == 1) {
      if (frame.ControlExtension() == nullptr) MakeTransparent(frame, 0);
      frame.ControlExtension()->SetDisposalMethod(3);
    }
  }
  image.OptimizeFrames(foCrop | foMerge | foCleanup | foColorMaps | foReduceColors, palNone, dfNone, 8);
  image.ShareColorMap();
  std::ostringstream file;
  image.SaveToStream(file);
  SetFrameWorkerCount(0);
  return file.str();
}

TEST(OptimizeWorkerThreads, SameFileWarningsAndProgressWithAnyNumberOfThreads) {
  const Recipe recipes[] = {
      {"own tables", 41, 0, 0, 0, 0},
      {"some frames on the global table", 41, 4, 0, 0, 0},
      {"indices outside the table", 41, 0, 6, 0, 0},
      {"frames already transparent", 41, 0, 0, 4, 0},
      {"frames disposing to previous", 41, 0, 0, 0, 7},
      {"everything at once", 60, 5, 7, 4, 9},
  };
  for (const Recipe& recipe : recipes) {
    SCOPED_TRACE(recipe.name);
    std::vector<std::string> one_reports;
    const std::string one = Build(recipe, 1, one_reports);
    for (const int workers : {2, 3, 8}) {
      std::vector<std::string> many_reports;
      EXPECT_EQ(Build(recipe, workers, many_reports), one) << workers << " threads";
      EXPECT_EQ(many_reports, one_reports) << workers << " threads";
    }
  }
}

TEST(FrameWorkers, EveryIndexOnceAndTheLowestFailureRethrown) {
  SetFrameWorkerCount(3);
  std::vector<int> calls(100, 0);
  ForEachFrame(100, [&](int i) { ++calls[i]; });
  EXPECT_EQ(calls, std::vector<int>(100, 1));
  try {
    ForEachFrame(50, [](int i) {
      if (i % 10 == 7) throw GIFException("frame " + std::to_string(i));
    });
    ADD_FAILURE() << "no error";
  } catch (const GIFException& error) {
    EXPECT_STREQ(error.what(), "frame 7");
  }
  SetFrameWorkerCount(0);
}

}  // namespace
}  // namespace gleam::gif::testing

// Loads every movie of the robustness corpus: each must load or be rejected with SwfError,
// and every frame of those that load must render. Frames per movie are bounded to keep the
// run short in CI (GLEAMCAST_ROBUSTNESS_FRAMES, default 40). Skipped when the corpus is absent.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "player/render/movie_player.h"

namespace gleam::player {
namespace {

namespace fs = std::filesystem;

TEST(Robustness, EveryCorpusMovieLoadsOrIsRejectedAndRenders) {
  const char* corpus = std::getenv("GLEAMCAST_CORPUS_DIR");
  const fs::path root = corpus ? fs::path(corpus) / "robustness" : fs::path();
  if (!corpus || !fs::is_directory(root)) GTEST_SKIP() << "robustness corpus not present";
  const char* frames_env = std::getenv("GLEAMCAST_ROBUSTNESS_FRAMES");
  const int max_frames = frames_env ? std::max(1, std::atoi(frames_env)) : 40;

  std::set<fs::path> files;
  for (const auto& entry : fs::directory_iterator(root))
    if (entry.is_regular_file()) files.insert(entry.path());

  int loaded = 0, rejected = 0;
  double slowest_seconds = 0.0;
  std::string slowest;
  for (const fs::path& file : files) {
    const auto start = std::chrono::steady_clock::now();
    MoviePlayer player;
    try {
      player.Load(file.string());
    } catch (const SwfError& error) {
      ++rejected;
      EXPECT_GT(std::string(error.what()).size(), 0u);
      std::printf("rejected %s: %s\n", file.filename().string().c_str(), error.what());
      continue;
    }
    ++loaded;
    EXPECT_EQ(player.ReadyState(), 4) << file;
    player.StopPlay();
    const int frames = std::min(player.TotalFrames(), max_frames);
    imaging::Bitmap picture(80, 60);
    for (int frame = 0; frame < frames; ++frame) {
      // Alternate between stepping and playing so both timeline paths run.
      if (frame % 2 == 0)
        player.GotoFrame(frame);
      else
        player.Tick();
      player.Paint(picture);
    }
    player.GotoFrame(0);  // a backward seek rebuilds the display list
    player.Paint(picture);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds > slowest_seconds) {
      slowest_seconds = seconds;
      slowest = file.filename().string();
    }
  }
  std::printf("robustness: %zu files, %d loaded, %d rejected; slowest %.2f s (%s)\n", files.size(), loaded,
              rejected, slowest_seconds, slowest.c_str());
}

}  // namespace
}  // namespace gleam::player

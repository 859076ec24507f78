// The animation optimizer and the shared colour table on a 100-frame 550 x 400 animation
// reduced to the web cube, as the conversion run leaves it before saving.

#include <benchmark/benchmark.h>

#include <memory>

#include "converter/gif/gif_image.h"
#include "tests/gif/reduce_test_pictures.h"

namespace {

constexpr int kWidth = 550;
constexpr int kHeight = 400;
constexpr int kFrames = 100;

// The 100 frames of moving shapes are each shown for 4 hundredths of a second, and only the first
// frame carries the looping extension.
std::unique_ptr<gleam::gif::TGIFImage> Animation(gleam::gif::TDiffusionMode diffusion) {
  auto image = std::make_unique<gleam::gif::TGIFImage>();
  image->DiffusionMode = diffusion;
  for (int i = 0; i < kFrames; ++i) {
    gleam::gif::TGIFSubImage& frame =
        image->Frames()[image->AddFrame(gleam::gif::testing::MovingShapesFrame(kWidth, kHeight, i))];
    if (i == 0) frame.FrameExtensions().Add(std::make_unique<gleam::gif::TGIFAppExtNSLoop>(frame));
    frame.FrameExtensions()
        .Add(std::make_unique<gleam::gif::TGIFGraphicControlExtension>(frame))
        .SetDelayHundredths(4);
  }
  return image;
}

void Optimize(benchmark::State& state, gleam::gif::TDiffusionMode diffusion, bool share) {
  for (auto _ : state) {
    // Building the animation is excluded from the timing, so only optimization and colour table
    // sharing are measured.
    state.PauseTiming();
    std::unique_ptr<gleam::gif::TGIFImage> image = Animation(diffusion);
    state.ResumeTiming();
    image->OptimizeFrames(31, gleam::gif::palNone, gleam::gif::dfNone, 8);
    if (share) image->ShareColorMap();
    // Using the frame count keeps the optimized result observable, so the work is not optimized
    // away.
    benchmark::DoNotOptimize(image->Frames().Count());
    // Destroying the image is also untimed.
    state.PauseTiming();
    image.reset();
    state.ResumeTiming();
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_OptimizeAndShare_WebCube(benchmark::State& state) {
  Optimize(state, gleam::gif::dfNone, true);
}
void BM_OptimizeAndShare_WebCubeFloydSteinberg(benchmark::State& state) {
  Optimize(state, gleam::gif::dfFloydSteinberg, true);
}
void BM_OptimizeOnly_WebCube(benchmark::State& state) {
  Optimize(state, gleam::gif::dfNone, false);
}

// The iteration count is fixed at 3 because each iteration builds and optimizes 100 full frames.
BENCHMARK(BM_OptimizeAndShare_WebCube)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OptimizeAndShare_WebCubeFloydSteinberg)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OptimizeOnly_WebCube)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

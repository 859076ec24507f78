// Throughput of each frame effect on a 550 x 400 frame (the default movie size), in
// megapixels per second ("items_per_second" counts pixels).
#include <benchmark/benchmark.h>

#include <string>

#include "converter/effects/frame_effect.h"
#include "converter/effects/random.h"

namespace {

using gleam::imaging::Bitmap;

Bitmap BusyFrame() {
  Bitmap frame(550, 400);
  std::uint32_t state = 2463534242u;
  for (std::size_t i = 0; i < frame.byte_size(); ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    frame.data()[i] = static_cast<std::uint8_t>(state);
  }
  return frame;
}

void BM_Effect(benchmark::State& state, std::string name) {
  // The frame is filtered again and again: no filter's cost depends on the pixel values,
  // and restoring the frame between runs would cost as much as the cheaper filters.
  Bitmap frame = BusyFrame();
  gleam::effects::SeedRandom(1);
  for (auto _ : state) {
    gleam::effects::ApplyFrameEffect(name, frame);
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetItemsProcessed(state.iterations() * frame.width() * frame.height());
}

const int registered = [] {
  for (const std::string_view name : gleam::effects::kEffectNames) {
    benchmark::RegisterBenchmark(("Effect/" + std::string(name)).c_str(), BM_Effect, std::string(name))
        ->Unit(benchmark::kMicrosecond);
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();

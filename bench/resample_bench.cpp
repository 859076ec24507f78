// Resampling and still-writer throughput of the imaging library. Compare with
// bench/imaging_compare.py, which times Pillow and ImageMagick on the same work.
#include <benchmark/benchmark.h>

#include <cmath>

#include "imaging/alpha_bitmap.h"
#include "imaging/file_parameters.h"
#include "imaging/image_file.h"
#include "imaging/resample.h"

namespace gleam::imaging {
namespace {

// A 550 x 400 movie-like frame: gradients, flat areas and hard edges.
Bitmap MovieFrame() {
  Bitmap frame(550, 400);
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) {
      // Pixels closer than 120 to the centre (275, 200) form a flat red disc. The rest get red
      // rising with x, green rising with y (x = 549 reaches 255 exactly), and a blue wave from 28
      // to 228.
      const bool shape = std::hypot(x - 275, y - 200) < 120;
      frame.set_pixel(
          x, y,
          shape ? Rgb{230, 40, 40}
                : Rgb{static_cast<std::uint8_t>(x * 255 / 549), static_cast<std::uint8_t>(y * 255 / 399),
                      static_cast<std::uint8_t>(128 + 100 * std::sin(x * 0.05))});
    }
  }
  return frame;
}

void BM_Resample(benchmark::State& state) {
  const Bitmap frame = MovieFrame();
  // range(0) is cast straight to ResampleFilter; the registrations below pass 0, 1 and 2.
  const auto filter = static_cast<ResampleFilter>(state.range(0));
  const int width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
  // Each call's result is only passed to DoNotOptimize and then dropped. BM_ResampleInto measures
  // the same work into one target kept across iterations.
  for (auto _ : state) benchmark::DoNotOptimize(Resample(frame, width, height, filter));
  // One item per resample, so items per second reads as frames resized per second.
  state.SetItemsProcessed(state.iterations());
}
// Into a working frame that is reused, as a conversion run resizes frame after frame.
void BM_ResampleInto(benchmark::State& state) {
  const Bitmap frame = MovieFrame();
  const auto filter = static_cast<ResampleFilter>(state.range(0));
  Bitmap target(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  for (auto _ : state) {
    ResampleInto(frame, target, filter);
    benchmark::DoNotOptimize(target.data());
  }
  state.SetItemsProcessed(state.iterations());
}

// Every filter at twice (1100x800) and at half (275x200) the 550x400 source.
BENCHMARK(BM_ResampleInto)
    ->ArgNames({"filter", "w", "h"})
    ->Args({0, 1100, 800})
    ->Args({1, 1100, 800})
    ->Args({2, 1100, 800})
    ->Args({0, 275, 200})
    ->Args({1, 275, 200})
    ->Args({2, 275, 200})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Resample)
    ->ArgNames({"filter", "w", "h"})
    ->Args({0, 1100, 800})
    ->Args({1, 1100, 800})
    ->Args({2, 1100, 800})
    ->Args({0, 275, 200})
    ->Args({1, 275, 200})
    ->Args({2, 275, 200})
    ->Unit(benchmark::kMillisecond);

struct WriteCase {
  const char* name;
  ImageFileFormat format;
  int bits;
  int samples;
};

// Indexed by BM_Write's range(0). The DenseRange below covers every entry, so a new entry is
// benchmarked with no further registration.
const WriteCase kWrites[] = {
    {"gif", ImageFileFormat::kGif, 8, 1},     {"jpeg", ImageFileFormat::kJpeg, 8, 3},
    {"bmp24", ImageFileFormat::kBmp, 8, 3},   {"bmp8", ImageFileFormat::kBmp, 8, 1},
    {"tga24", ImageFileFormat::kTarga, 8, 3}, {"tiff24", ImageFileFormat::kTiff, 8, 3},
    {"pcx", ImageFileFormat::kPcx, 8, 1},     {"png8", ImageFileFormat::kPng, 8, 1},
    {"ico32", ImageFileFormat::kIcon, 8, 3},  {"ppm", ImageFileFormat::kPpm, 8, 3},
    {"jp2", ImageFileFormat::kJp2, 8, 3},
};

void BM_Write(benchmark::State& state) {
  const Bitmap frame = MovieFrame();
  const WriteCase& c = kWrites[state.range(0)];
  state.SetLabel(c.name);
  FileParameters parameters;
  parameters.bits_per_sample = c.bits;
  parameters.samples_per_pixel = c.samples;
  // One file per format under /tmp. It is written over in every iteration and removed once the
  // loop ends.
  const std::string path = "/tmp/gleam-bench-write." + std::string(c.name);
  // The writing happens inside the loop, so the cost of the file system is measured along with the
  // encoding.
  for (auto _ : state) WriteImageFile(path, frame, parameters, c.format);
  std::remove(path.c_str());
}
BENCHMARK(BM_Write)->DenseRange(0, std::size(kWrites) - 1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gleam::imaging

BENCHMARK_MAIN();

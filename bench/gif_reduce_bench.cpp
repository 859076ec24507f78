// Colour reduction of one 550 x 400 movie-like frame: web cube with and without
// Floyd-Steinberg diffusion, and the octree quantizer. Counters give megapixels per second.
//
// `gif_reduce_bench --write-picture=FILE` writes the frame as a binary PPM and exits, so that
// compare_remap.sh can hand the same picture to ImageMagick.

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "converter/gif/reduce_to_palette.h"
#include "tests/gif/reduce_test_pictures.h"

namespace {

using gleam::gif::ReduceToPalette;
using gleam::gif::TDiffusionMode;
using gleam::gif::TPaletteMethod;

constexpr int kWidth = 550;
constexpr int kHeight = 400;

// The static picture is built on the first call and shared by every benchmark and by WritePpm, so
// the timed loops never pay for it.
const gleam::imaging::Bitmap& Picture() {
  static const gleam::imaging::Bitmap picture = gleam::gif::testing::MovingShapesFrame(kWidth, kHeight, 17);
  return picture;
}

// Uniform noise: the error of a channel is zero at random, the worst case for a branch.
const gleam::imaging::Bitmap& NoisePicture() {
  // A linear congruential generator with a fixed seed makes the same noise on every run; only the
  // top byte is kept, because the low bits of such a generator repeat with short periods.
  static const gleam::imaging::Bitmap picture = [] {
    gleam::imaging::Bitmap noise(kWidth, kHeight);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < noise.byte_size(); ++i) {
      state = state * 1664525u + 1013904223u;
      noise.data()[i] = static_cast<std::uint8_t>(state >> 24);
    }
    return noise;
  }();
  return picture;
}

// The default argument is evaluated at each call, but Picture() returns the same static frame each
// time.
void Reduce(benchmark::State& state, TPaletteMethod method, TDiffusionMode diffusion,
            const gleam::imaging::Bitmap& picture = Picture()) {
  for (auto _ : state) {
    // A new reduced bitmap is made on each iteration, so its allocation is part of the timed cost.
    gleam::imaging::Bitmap reduced = ReduceToPalette(picture, method, diffusion, 8);
    benchmark::DoNotOptimize(reduced.data());
  }
  // Each iteration covers 550 × 400 = 220000 pixels, that is 0.22 megapixels, divided by the
  // elapsed time.
  state.counters["Mpixel/s"] = benchmark::Counter(
      static_cast<double>(kWidth) * kHeight * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void BM_WebCubeFloydSteinberg(benchmark::State& state) {
  Reduce(state, gleam::gif::palWebCube, gleam::gif::dfFloydSteinberg);
}
void BM_WebCubeFloydSteinbergNoise(benchmark::State& state) {
  Reduce(state, gleam::gif::palWebCube, gleam::gif::dfFloydSteinberg, NoisePicture());
}
void BM_WebCubeNoDiffusion(benchmark::State& state) {
  Reduce(state, gleam::gif::palWebCube, gleam::gif::dfNone);
}
void BM_Octree256(benchmark::State& state) {
  Reduce(state, gleam::gif::palOctree, gleam::gif::dfNone);
}
void BM_BlackWhiteStucki(benchmark::State& state) {
  Reduce(state, gleam::gif::palBlackWhite, gleam::gif::dfStucki);
}

// All five reductions share one fixed frame, except the noise case, so their rates can be compared
// directly.
BENCHMARK(BM_WebCubeFloydSteinberg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebCubeFloydSteinbergNoise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebCubeNoDiffusion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Octree256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlackWhiteStucki)->Unit(benchmark::kMillisecond);

// Writes the header "P6\n550 400\n255\n" and then three bytes per pixel, row by row.
bool WritePpm(const std::string& path) {
  const gleam::imaging::Bitmap& picture = Picture();
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << kWidth << ' ' << kHeight << "\n255\n";
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const gleam::imaging::Rgb colour = picture.pixel(x, y);
      out.put(static_cast<char>(colour.r)).put(static_cast<char>(colour.g)).put(static_cast<char>(colour.b));
    }
  }
  out.close();
  // The stream state is read after close, so a failed open, write or flush all return false.
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kWriteOption = "--write-picture=";
  // The option must be the only argument and match as a prefix; the path is the rest of that
  // argument, and an empty path fails to open.
  if (argc == 2 && std::strncmp(argv[1], kWriteOption, std::strlen(kWriteOption)) == 0) {
    if (WritePpm(argv[1] + std::strlen(kWriteOption))) return 0;
    std::cerr << "cannot write " << argv[1] + std::strlen(kWriteOption) << '\n';
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  // Any argument that Google Benchmark does not recognise stops the run with status 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

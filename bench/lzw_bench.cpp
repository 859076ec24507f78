// Our LZW encoder against giflib's on the same index buffers, in one run. Prints Google
// Benchmark's table, then one summary line per buffer: both throughputs in MB of indices
// per second (median of the repetitions) and their ratio, and whether the two encoders
// produced the same image data. The buffers are frames of a rendered-looking picture
// reduced as the conversion reduces them (web cube with and without Floyd-Steinberg,
// octree, black and white with Stucki), synthetic cartoon and dithered frames, and noise.

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "converter/gif/lzw_encoder.h"
#include "converter/gif/reduce_to_palette.h"
#include "imaging/bitmap.h"
#include "tests/gif/index_patterns.h"

namespace {

using gleam::gif::testing::CartoonIndices;
using gleam::gif::testing::DitheredIndices;
using gleam::gif::testing::RandomIndices;

struct Sample {
  std::string name;
  int width;
  int height;
  int bits_per_pixel;
  std::vector<std::uint8_t> indices;
};

// A 24-bit picture like a rendered movie frame: a vertical sky gradient, a radial
// gradient disc, flat shapes with soft (anti-aliased) edges.
gleam::imaging::Bitmap RenderedFrame(int width, int height) {
  gleam::imaging::Bitmap picture(width, height);
  auto clamp = [](double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)); };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double t = double(y) / height;
      double r = 40 + 120 * t, g = 90 + 100 * t, b = 200 - 60 * t;
      const double dx = x - width * 0.3, dy = y - height * 0.4, d = std::sqrt(dx * dx + dy * dy);
      if (d < height * 0.25) {  // shaded ball
        const double light = 1.0 - d / (height * 0.25);
        r = 200 * light + 40;
        g = 60 * light + 20;
        b = 30;
      }
      const double edge = std::clamp((x - width * 0.55) - 0.3 * (y - height * 0.5), 0.0, 1.0);
      if (y > height * 0.6) {  // ground with a soft diagonal boundary
        r = r * (1 - edge) + 90 * edge;
        g = g * (1 - edge) + 160 * edge;
        b = b * (1 - edge) + 60 * edge;
      }
      if (x > width * 0.7 && x < width * 0.9 && y > height * 0.15 && y < height * 0.5)
        r = g = b = 250;  // sign
      picture.set_pixel(x, y, {clamp(r), clamp(g), clamp(b)});
    }
  }
  return picture;
}

// A busier picture: colour waves over the whole frame. Dithered onto the web cube it gives a
// code every three pixels or so and fills the string table every ten thousand pixels.
gleam::imaging::Bitmap ColourWavesFrame(int width, int height) {
  gleam::imaging::Bitmap picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto wave = [&](double fx, double fy, double phase) {
        return static_cast<std::uint8_t>(127.5 + 127.5 * std::sin(fx * x + fy * y + phase));
      };
      picture.set_pixel(x, y, {wave(0.021, 0.013, 0.0), wave(-0.017, 0.024, 2.0), wave(0.011, -0.019, 4.0)});
    }
  }
  return picture;
}

std::vector<std::uint8_t> Reduced(gleam::gif::TPaletteMethod method, gleam::gif::TDiffusionMode diffusion,
                                  const gleam::imaging::Bitmap& picture = RenderedFrame(550, 400)) {
  const gleam::imaging::Bitmap reduced = gleam::gif::ReduceToPalette(picture, method, diffusion, 8);
  std::vector<std::uint8_t> indices;
  for (int y = 0; y < reduced.height(); ++y)
    indices.insert(indices.end(), reduced.row(y), reduced.row(y) + 550);
  return indices;
}

std::vector<Sample>& Samples() {
  using namespace gleam::gif;
  static std::vector<Sample> samples = {
      {"frame_webcube_fs_550x400", 550, 400, 8, Reduced(palWebCube, dfFloydSteinberg)},
      {"waves_webcube_fs_550x400", 550, 400, 8,
       Reduced(palWebCube, dfFloydSteinberg, ColourWavesFrame(550, 400))},
      {"frame_webcube_550x400", 550, 400, 8, Reduced(palWebCube, dfNone)},
      {"frame_octree_550x400", 550, 400, 8, Reduced(palOctree, dfNone)},
      {"frame_bw_stucki_550x400", 550, 400, 1, Reduced(palBlackWhite, dfStucki)},
      {"cartoon_550x400_216", 550, 400, 8, CartoonIndices(550, 400, 216, 1)},
      {"dithered_550x400_216", 550, 400, 8, DitheredIndices(550, 400, 6, false, 2)},
      {"dithered_bw_550x400_2", 550, 400, 1, DitheredIndices(550, 400, 2, true, 3)},
      {"cartoon_1024x768_256", 1024, 768, 8, CartoonIndices(1024, 768, 256, 4)},
      {"noise_640x480_256", 640, 480, 8, RandomIndices(640, 480, 256, 5)},
  };
  return samples;
}

// An output stream that appends to a reserved string, so the encoders pay no allocation.
class StringBuffer : public std::streambuf {
 public:
  std::string data;

 protected:
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    data.append(bytes, static_cast<std::size_t>(count));
    return count;
  }
  int_type overflow(int_type ch) override {
    if (ch != traits_type::eof()) data.push_back(static_cast<char>(ch));
    return ch;
  }
};

std::string OursImageData(const Sample& sample, StringBuffer& buffer) {
  buffer.data.clear();
  std::ostream stream(&buffer);
  gleam::gif::CreateEncoder(gleam::gif::encLZW)
      ->Compress(stream, sample.bits_per_pixel, sample.width, sample.height, false, sample.indices.data(),
                 1 << sample.bits_per_pixel);
  return buffer.data;
}

int AppendToString(GifFileType* gif, const GifByteType* bytes, int count) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), count);
  return count;
}

// A whole one-frame file from giflib; its image data is what follows the 10-byte descriptor.
std::string GiflibFile(const Sample& sample, std::vector<std::uint8_t>& scratch, std::string& out) {
  out.clear();
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendToString, &error);
  ColorMapObject* map = GifMakeMapObject(1 << std::max(1, sample.bits_per_pixel), nullptr);
  EGifPutScreenDesc(gif, sample.width, sample.height, sample.bits_per_pixel, 0, map);
  EGifPutImageDesc(gif, 0, 0, sample.width, sample.height, false, nullptr);
  EGifPutLine(gif, scratch.data(), sample.width * sample.height);  // masks the line in place
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

void BM_Ours(benchmark::State& state, const Sample* sample) {
  StringBuffer buffer;
  buffer.data.reserve(sample->indices.size() * 2);
  for (auto _ : state) benchmark::DoNotOptimize(OursImageData(*sample, buffer).size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(sample->indices.size()));
}

void BM_Giflib(benchmark::State& state, const Sample* sample) {
  std::vector<std::uint8_t> scratch = sample->indices;
  std::string out;
  out.reserve(sample->indices.size() * 2);
  for (auto _ : state) benchmark::DoNotOptimize(GiflibFile(*sample, scratch, out).size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(sample->indices.size()));
}

// Shows the normal table and keeps every repetition's throughput for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, std::vector<double>> rates;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const auto counter = run.counters.find("bytes_per_second");
      if (counter != run.counters.end()) rates[run.run_name.function_name].push_back(counter->second.value);
    }
  }
};

double MedianMegabytes(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2] / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  for (const Sample& sample : Samples()) {
    benchmark::RegisterBenchmark(("ours/" + sample.name).c_str(), BM_Ours, &sample)->Repetitions(5);
    benchmark::RegisterBenchmark(("giflib/" + sample.name).c_str(), BM_Giflib, &sample)->Repetitions(5);
  }
  // Ours and giflib's runs are interleaved at random so that load from other programs on
  // the machine falls on both alike.
  std::vector<char*> arguments(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  arguments.insert(arguments.begin() + 1, interleave.data());
  argc = static_cast<int>(arguments.size());
  argv = arguments.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\n%-24s %14s %14s %8s %12s %12s  %s\n", "indices", "ours MB/s", "giflib MB/s", "ratio",
              "ours bytes", "giflib bytes", "same image data");
  for (const Sample& sample : Samples()) {
    const double ours = MedianMegabytes(reporter.rates["ours/" + sample.name]);
    const double theirs = MedianMegabytes(reporter.rates["giflib/" + sample.name]);
    if (ours == 0 || theirs == 0) continue;
    StringBuffer buffer;
    const std::string our_data = OursImageData(sample, buffer);
    std::vector<std::uint8_t> scratch = sample.indices;
    std::string file;
    GiflibFile(sample, scratch, file);
    // giflib's file: 6 + 7 bytes, the global table, 10-byte descriptor, image data, trailer.
    const std::size_t data_start = 13 + 3 * (std::size_t{1} << std::max(1, sample.bits_per_pixel)) + 10;
    const std::string their_data = file.substr(data_start, file.size() - data_start - 1);
    std::printf("%-24s %14.1f %14.1f %8.2f %12zu %12zu  %s\n", sample.name.c_str(), ours, theirs,
                ours / theirs, our_data.size(), their_data.size(), our_data == their_data ? "yes" : "no");
  }
  return 0;
}

// The animated writers' cost per picture on a 550 x 400 vector-art picture, and the maker of
// the corpus-like test movie that compare_export.sh converts end to end:
//   export_bench --write-movie PATH SECONDS
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "converter/animation/animation_writer.h"
#include "player/render/movie_player.h"
#include "tests/support/swf_writer.h"
#include "tests/support/swf_writer_media.h"

namespace {

using namespace gleam;
using namespace gleam::test_support;

// The rate sets the movie's frame rate, and the writers give each picture a duration of 1/24 s.
constexpr int kRate = 24;

// A 550 x 400 movie at 24 frames per second like the corpus' animations: a gradient sky, six
// gradient and solid shapes moving, turning and scaling on their own paths, and a looping
// two-note sound.
Bytes CorpusLikeMovie(int seconds) {
  SwfWriter writer(550, 400, kRate, 10);
  writer.SetBackgroundColor({250, 248, 240, 255});
  ShapeBuilder sky;
  // SWF coordinates are twips (1/20 px), and a gradient spans 32768 twips, so scales of 0.34 and
  // 0.25 stretch it to about 11141 by 8192 twips, centred at (5500, 4000).
  sky.AddFill(SwfFillStyle::Linear(SwfMatrix::Scale(0.34, 0.25, 5500, 4000),
                                   {{0, {120, 170, 230, 255}}, {255, {250, 240, 210, 255}}}));
  // 11000 by 8000 twips is the full 550 by 400 pixel frame.
  sky.Rect(0, 0, 11000, 8000, 1);
  writer.DefineShape(1, sky);
  for (int i = 0; i < 6; ++i) {
    ShapeBuilder shape;
    // The colours change with i; for example, i = 5 gives a = (230, 75, 90) and b = (230, 150,
    // 75).
    const SwfRgba a{static_cast<std::uint8_t>(40 * i + 30), static_cast<std::uint8_t>(200 - 25 * i), 90, 255};
    const SwfRgba b{230, static_cast<std::uint8_t>(30 * i), static_cast<std::uint8_t>(250 - 35 * i), 255};
    if (i % 2 == 0) {
      // Even-numbered shapes get a radial gradient about 2600 twips across (32768 × 0.08), roughly
      // the size of the blob, and odd-numbered shapes get a solid fill.
      shape.AddFill(SwfFillStyle::Radial(SwfMatrix::Scale(0.08, 0.08), {{0, a}, {255, b}}));
    } else {
      shape.AddFill(SwfFillStyle::Solid(a));
    }
    SwfLineStyle outline;
    // The outline is 40 twips wide, which is 2 pixels.
    outline.width = 40;
    outline.colour = {30, 30, 60, 255};
    shape.AddLine(outline);
    // A rounded blob of four curves around the origin.
    shape.Fill1(1).Line(1).MoveTo(-1200, 0);
    shape.CurveTo(-1200, -1200, 0, -1200).CurveTo(1200, -1200, 1200, 0);
    shape.CurveTo(1200, 900, 0, 1300).CurveTo(-1200, 900, -1200, 0);
    // The bounds reach 100 twips past the furthest control points, leaving room for the outline.
    shape.Bounds(-1300, -1300, 1300, 1400);
    // The shapes take ids 2 to 7, because id 1 is the sky.
    writer.DefineShape(static_cast<std::uint16_t>(2 + i), shape);
  }
  // The sound: 2 seconds of two notes, uncompressed 16-bit mono, started looping.
  Bytes pcm;
  // 88200 samples at 44100 Hz: the first second is 440 Hz, the second is 660 Hz, and the amplitude
  // of 8000 sits well inside the 16-bit range.
  for (int n = 0; n < 2 * 44100; ++n) {
    const double f = n < 44100 ? 440.0 : 660.0;
    const auto v = static_cast<std::int16_t>(std::lround(8000 * std::sin(2 * M_PI * f * n / 44100)));
    // Each sample is written low byte first.
    pcm.push_back(static_cast<std::uint8_t>(v & 0xFF));
    pcm.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  SwfSoundInfo loop;
  loop.loops = 1000;
  // Tag 14 defines sound 20, and tag 15 starts it in the first frame; 1000 loops of 2 s cover any
  // movie up to 2000 seconds long.
  writer.RawTag(14, EncodeDefineSound(20, {3, 3, true, false}, 2 * 44100, pcm)).RawTag(15, EncodeStartSound(20, loop));
  SwfPlace back;
  back.depth = 1;
  back.character = 1;
  // The sky is placed once at depth 1 and stays for the whole movie.
  writer.PlaceObject2(back);
  const int frames = seconds * kRate;
  for (int f = 0; f < frames; ++f) {
    for (int i = 0; i < 6; ++i) {
      // t is the time in seconds scaled by a per-shape speed, plus a per-shape phase; for f = 24
      // and i = 2, t = 1 × 0.7 + 2 = 2.7.
      const double t = f / static_cast<double>(kRate) * (0.4 + 0.15 * i) + i;
      SwfPlace place;
      place.depth = static_cast<std::uint16_t>(2 + i);
      // The scale swings between 0.5 and 1.1.
      const double scale = 0.8 + 0.3 * std::sin(t * 1.3);
      const double angle = t * (i % 2 ? 1 : -1);
      // The translation keeps each centre between 1500 and 9500 twips horizontally and between
      // 1200 and 6800 twips vertically, so every shape stays inside the frame.
      place.matrix = {scale * std::cos(angle), scale * std::cos(angle), scale * std::sin(angle),
                      -scale * std::sin(angle), static_cast<std::int32_t>(5500 + 4000 * std::sin(t)),
                      static_cast<std::int32_t>(4000 + 2800 * std::cos(t * 0.7))};
      // Frame 0 places each character, and later frames only move whatever already sits at that
      // depth.
      if (f == 0) {
        place.character = static_cast<std::uint16_t>(2 + i);
      } else {
        place.move = true;
      }
      writer.PlaceObject2(place);
    }
    writer.ShowFrame();
  }
  return writer.Build(SwfCompression::kZlib);
}

void WriterPerPicture(benchmark::State& state, animation::AnimationFormat format, bool lossless) {
  player::MoviePlayer player;
  // Only the first 24 frames of the two-second movie are rendered; they are made once, outside the
  // timing.
  player.LoadFromMemory(CorpusLikeMovie(2));
  std::vector<imaging::Bitmap> pictures;
  for (int i = 0; i < 24; ++i) {
    pictures.push_back(player.Render(550, 400));
    player.Tick();
  }
  // Every iteration writes over the same temporary file, and the file is removed after the
  // benchmark.
  const std::string path = (std::filesystem::temp_directory_path() / "gleamcast_export_bench.out").string();
  for (auto _ : state) {
    animation::AnimationOptions options;
    options.width = 550;
    options.height = 400;
    options.lossless = lossless;
    options.picture_time = {1, kRate};
    auto writer = animation::OpenAnimationWriter(format, path, options);
    for (const imaging::Bitmap& picture : pictures) writer->AddPicture(picture, {}, {1, kRate});
    writer->Finish();
  }
  // Each iteration writes all 24 pictures, so the counter is 24 × iterations divided by the time.
  state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(state.iterations() * pictures.size()),
                                                     benchmark::Counter::kIsRate);
  std::filesystem::remove(path);
}

BENCHMARK_CAPTURE(WriterPerPicture, apng, animation::AnimationFormat::kApng, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WriterPerPicture, webp_lossy, animation::AnimationFormat::kWebp, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WriterPerPicture, webp_lossless, animation::AnimationFormat::kWebp, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WriterPerPicture, mp4, animation::AnimationFormat::kMp4, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WriterPerPicture, webm, animation::AnimationFormat::kWebm, false)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The movie mode runs only with exactly three arguments; any other command line goes to Google
  // Benchmark.
  if (argc == 4 && std::strcmp(argv[1], "--write-movie") == 0) {
    // atoi returns 0 for text that is not a number, which gives a movie with no shown frames.
    const Bytes movie = CorpusLikeMovie(std::atoi(argv[3]));
    std::FILE* file = std::fopen(argv[2], "wb");
    // The checks short-circuit, so a failed open, a short write or a failing close (which flushes
    // the data) each report the error.
    if (!file || std::fwrite(movie.data(), 1, movie.size(), file) != movie.size() || std::fclose(file) != 0) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}

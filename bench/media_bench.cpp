// Cost of a movie's sound and video per second of movie time. Each benchmark plays a stretch
// of movie time; the "core_share" counter is the CPU time spent over the movie time played
// (0.02 = 2% of one core).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <variant>

#include "player/media/movie_sound.h"
#include "player/media/video_decoder.h"
#include "player/movie.h"
#include "player/stage.h"
#include "tests/support/ffmpeg_encoding.h"
#include "tests/support/swf_writer_media.h"

namespace {

using namespace gleam;
using test_support::Bytes;

// Frames per second of every generated movie, and the divisor PlayVideo uses to turn a frame count
// into movie seconds: 120 frames / 24 = 5 s.
constexpr double kFps = 24;

// Ten seconds of a 44.1 kHz stereo MP3 stream at 128 kbit/s, dealt to the frames.
Bytes Mp3StreamMovie(int seconds) {
  // seconds * 24 frames, so 10 seconds gives 240 stream blocks; the tone holds rate * seconds
  // samples per channel.
  const int rate = 44100, frames = static_cast<int>(seconds * kFps);
  std::vector<std::int16_t> tone = test_support::Tone(440, rate, rate * seconds), stereo;
  for (auto s : tone) stereo.push_back(s), stereo.push_back(s);
  const auto packets = test_support::EncodeAudio("libmp3lame", rate, 2, stereo);
  test_support::SwfWriter swf(550, 400, kFps);
  swf.RawTag(18, test_support::EncodeSoundStreamHead({2, 3, true, true}, 1837));
  std::size_t next = 0;
  for (int k = 0; k < frames; ++k) {
    Bytes block = {0, 0, 0, 0};
    // Each frame gets the packets whose start sample, counted at 1152 samples a packet, lies
    // before the frame's end at (k + 1) * 44100 / 24. Frame 0 ends at 1837.5 and takes packets 0
    // (at 0) and 1 (at 1152), while packet 2 (at 2304) waits. Frame 1 ends at 3675 and takes
    // packets 2 and 3. Frame 2 ends at 5512.5 and takes only packet 4 (at 4608).
    while (next < packets.size() && static_cast<double>(next * 1152) < (k + 1) * rate / kFps)
      block.insert(block.end(), packets[next].begin(), packets[next].end()), ++next;
    swf.RawTag(19, block).ShowFrame();
  }
  return swf.Build();
}

void BM_Mp3StreamPerMovieSecond(benchmark::State& state) {
  if (!test_support::HasEncoder("libmp3lame")) return state.SkipWithError("no MP3 encoder");
  constexpr int kSeconds = 10;
  const auto movie = player::Movie::Parse(Mp3StreamMovie(kSeconds));
  for (auto _ : state) {
    // Stage and sound are rebuilt in every iteration, so each pass plays the movie from its start
    // into an empty mix.
    player::Stage stage(*movie);
    stage.Start();
    media::ProblemReport problems;
    media::MovieSound sound(*movie, kFps, problems);
    stage.SetFrameListener(&sound);
    sound.EnterShownFrames(stage);
    media::StereoSamples out;
    out.reserve(44100 * 2 * kSeconds + 8192);
    // Mixes frame 0; the loop then advances and mixes frames 1 to 239, which makes 240 frames, or
    // ten seconds.
    sound.MixFrame(out);
    for (int f = 1; f < kSeconds * kFps; ++f) {
      stage.Advance();
      sound.MixFrame(out);
    }
    benchmark::DoNotOptimize(out.data());
  }
  // kIsRate divides the movie seconds played by the measured time, and kInvert flips that into
  // measured seconds per movie second. So 0.2 s spent on 10 movie seconds reads 0.02.
  state.counters["core_share"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kSeconds,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Mp3StreamPerMovieSecond)->Unit(benchmark::kMillisecond);

// Video at 550x400: Sorenson H.263 (FFmpeg can make it), and VP6 from the corpus's key frame
// repeated (every frame a key frame: the costly case) when the corpus is at hand.
player::VideoCharacter H263Video(int frames) {
  std::vector<std::uint32_t> colours;
  for (int f = 0; f < frames; ++f) colours.push_back(static_cast<std::uint32_t>(f * 0x030507));
  player::VideoCharacter video;
  video.width = 550;
  video.height = 400;
  video.codec = 2;
  for (auto& p : test_support::EncodeVideo("flv", 560, 400, colours, 24)) video.frames.push_back(p);
  video.frame_count = static_cast<std::uint16_t>(video.frames.size());
  return video;
}

void PlayVideo(benchmark::State& state, const player::VideoCharacter& video) {
  // The movie time one iteration plays is the frame count over 24. The 120 H.263 frames give 5 s
  // and the 48 repeated VP6 frames give 2 s.
  const double seconds = static_cast<double>(video.frames.size()) / kFps;
  for (auto _ : state) {
    media::ProblemReport problems;
    // A fresh stream in every iteration, so each pass decodes every frame from index 0 in order.
    media::VideoStream stream(video, problems);
    for (int f = 0; f < static_cast<int>(video.frames.size()); ++f)
      benchmark::DoNotOptimize(stream.FrameAt(f));
  }
  state.counters["core_share"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * seconds,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_H263VideoPerMovieSecond(benchmark::State& state) {
  static const player::VideoCharacter video = H263Video(120);
  PlayVideo(state, video);
}
BENCHMARK(BM_H263VideoPerMovieSecond)->Unit(benchmark::kMillisecond);

void BM_Vp6KeyFramesPerMovieSecond(benchmark::State& state) {
  const char* corpus = std::getenv("GLEAMCAST_CORPUS_DIR");
  const std::string path =
      std::string(corpus ? corpus : "../shared/corpus") + "/robustness/visual__video__vp6_dispsize__test.swf";
  std::ifstream file(path, std::ios::binary);
  if (!file) return state.SkipWithError("the corpus is not at hand");
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
  const auto movie = player::Movie::Parse(bytes);
  const player::VideoCharacter* found = nullptr;
  // Looks for the lowest character id, from 0 upward, that holds a VideoCharacter. get_if yields
  // null for other kinds of character, so the scan goes past them and stops at the first video.
  for (int id = 0; id < 0x10000 && !found; ++id)
    if (const auto* c = movie->Find(static_cast<std::uint16_t>(id)))
      found = std::get_if<player::VideoCharacter>(c);
  if (!found || found->frames.empty() || found->frames[0].empty()) return state.SkipWithError("no VP6 frame");
  player::VideoCharacter video = *found;
  // All 48 frames are copies of frame 0 of the corpus video, so every FrameAt call decodes that
  // same frame again.
  video.frames.assign(48, found->frames[0]);
  video.frame_count = 48;
  PlayVideo(state, video);
  state.SetLabel(std::to_string(video.width) + "x" + std::to_string(video.height));
}
BENCHMARK(BM_Vp6KeyFramesPerMovieSecond)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

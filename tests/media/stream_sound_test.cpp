// Stream sounds keep the timeline in step: each frame's block plays while the frame shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/media/media_movie.h"
#include "tests/support/ffmpeg_encoding.h"
#include "tests/support/swf_writer_media.h"

namespace gleam::media_test {
namespace {

using test_support::Concat;
using test_support::EncodeAudio;
using test_support::EncodeVideo;
using test_support::HasEncoder;
using test_support::Tone;

using test_support::Bytes;
using test_support::SwfWriter;

constexpr double kFps = 12;
constexpr double kFrameSamples = 44100 / kFps;

// A PCM stream whose every `mark_every`-th block starts with a click; blocks hold
// `samples_of(k)` samples. Returns the movie.
template <typename SamplesOf>
Bytes ClickStream(int frames, int rate_code, int mark_every, SamplesOf samples_of) {
  SwfWriter swf(100, 100, kFps);
  swf.RawTag(18, test_support::EncodeSoundStreamHead({3, rate_code, true, false}, 0));
  for (int k = 0; k < frames; ++k) {
    Bytes block;
    const int n = samples_of(k);
    for (int i = 0; i < n; ++i) {
      const std::int16_t v = (i < 2 && k % mark_every == 0) ? 30000 : 0;
      block.push_back(static_cast<std::uint8_t>(v & 0xFF)),
          block.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    swf.RawTag(19, block).ShowFrame();
  }
  return swf.Build();
}

// Where the click of each marked frame is heard, against where the frame shows.
void ExpectClicksWithinOneFrame(const PlayedSound& played, int frames, int mark_every) {
  int checked = 0;
  for (int k = 0; k + 1 < frames; k += mark_every) {
    const auto expected = static_cast<std::size_t>(k * kFrameSamples);
    const std::size_t from =
        expected > kFrameSamples ? expected - static_cast<std::size_t>(kFrameSamples) : 0;
    std::size_t best = from;
    for (std::size_t i = from;
         i < std::min(played.frames(), expected + 2 * static_cast<std::size_t>(kFrameSamples)); ++i)
      if (std::abs(played.left(i)) > std::abs(played.left(best))) best = i;
    ASSERT_GT(std::abs(played.left(best)), 5000) << "frame " << k;
    ASSERT_LT(std::abs(static_cast<double>(best) - static_cast<double>(expected)), kFrameSamples)
        << "frame " << k;
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

TEST(StreamSound, StaysWithinOneFrameOverALongMovie) {
  // 5.5 kHz at 12 fps: blocks of 459 or 460 samples, as a writer rounding each frame's end.
  constexpr int kFrames = 3000;  // over four minutes
  const Bytes swf = ClickStream(kFrames, 0, 50, [](int k) {
    return static_cast<int>(std::lround((k + 1) * 5512.0 / kFps) - std::lround(k * 5512.0 / kFps));
  });
  PlayedSound played(swf);
  played.Play(kFrames - 1);
  EXPECT_EQ(played.frames(), static_cast<std::size_t>(std::llround(kFrames * kFrameSamples)));
  ExpectClicksWithinOneFrame(played, kFrames, 50);
}

TEST(StreamSound, AStreamThatRunsAheadIsPulledBackToThePicture) {
  // Every block 10% longer than its frame: without correction the sound would drift by a
  // frame every ten frames.
  constexpr int kFrames = 600;
  const Bytes swf = ClickStream(kFrames, 3, 20, [](int) { return static_cast<int>(kFrameSamples * 1.1); });
  PlayedSound played(swf);
  played.Play(kFrames - 1);
  ExpectClicksWithinOneFrame(played, kFrames, 20);
}

TEST(StreamSound, Mp3StreamFollowsThePicture) {
  if (!HasEncoder("libmp3lame")) GTEST_SKIP() << "FFmpeg has no MP3 encoder";
  // 22.05 kHz MP3 frames (576 samples) dealt to the frames whose time they reach, as Flash's
  // authoring tool does; a tone starts at frame 60.
  constexpr int kFrames = 240, kRate = 22050;
  std::vector<std::int16_t> samples(static_cast<std::size_t>(kFrames * kRate / kFps), 0);
  const std::vector<std::int16_t> tone = Tone(440, kRate, static_cast<int>(samples.size()) / 2);
  std::copy(tone.begin(), tone.end(), samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 4));
  const std::vector<Bytes> packets = EncodeAudio("libmp3lame", kRate, 1, samples);
  SwfWriter swf(100, 100, kFps);
  swf.RawTag(18, test_support::EncodeSoundStreamHead({2, 2, true, false}, 1837));
  std::size_t next = 0;
  for (int k = 0; k < kFrames; ++k) {
    Bytes block = {0, 0, 0, 0};  // SampleCount, SeekSamples
    while (next < packets.size() && static_cast<double>(next * 576) < (k + 1) * kRate / kFps) {
      block.insert(block.end(), packets[next].begin(), packets[next].end());
      ++next;
    }
    swf.RawTag(19, block).ShowFrame();
  }
  PlayedSound played(swf.Build());
  played.Play(kFrames - 1);
  std::size_t onset = 0;
  while (onset < played.frames() && std::abs(played.left(onset)) < 3000) ++onset;
  EXPECT_NEAR(static_cast<double>(onset), 60 * kFrameSamples, kFrameSamples);
  EXPECT_TRUE(played.problems.problems().empty());
}

TEST(StreamSound, AGoToStartsTheStreamAgainFromTheNewFrame) {
  const Bytes swf = ClickStream(24, 3, 1, [](int) { return static_cast<int>(kFrameSamples); });
  PlayedSound played(swf);
  played.Play(3);
  played.stage->GotoFrame(10);
  played.sound->TimelineJumped();
  played.samples.clear();
  played.Play(2);  // frames 11 and 12: their clicks at the start of each interval
  EXPECT_GT(played.left(0), 5000);
  EXPECT_GT(played.left(static_cast<std::size_t>(kFrameSamples)), 5000);
}

}  // namespace
}  // namespace gleam::media_test

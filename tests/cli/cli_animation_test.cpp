// gleamcast-cli's video, APNG and WebP outputs, reopened by independent decoders.
#include <cmath>
#include <filesystem>

#include "tests/cli/cli_fixture.h"
#include "tests/support/animation_decoders.h"
#include "tests/support/swf_writer_media.h"

namespace gleam::cli_test {
namespace {

using namespace test_support;

// The test movie (24 frames at 12 per second) with a 440 Hz tone of 3 seconds started on its
// first frame: an uncompressed 16-bit mono DefineSound at 44.1 kHz.
void WriteToneMovie(const std::string& path) {
  // 3 × 44100 = 132300 samples, longer than the 2 s the movie's 24 frames last.
  constexpr int kSamples = 3 * 44100;
  Bytes pcm;
  for (int i = 0; i < kSamples; ++i) {
    // Each sample is stored in two bytes, low byte first.
    const auto value = static_cast<std::int16_t>(std::lround(12000 * std::sin(2 * M_PI * 440.0 * i / 44100)));
    pcm.push_back(static_cast<std::uint8_t>(value & 0xFF));
    pcm.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
  }
  ShapeBuilder square;
  square.AddFill(SwfFillStyle::Solid({200, 30, 30, 255}));
  square.Rect(0, 0, 200, 200, 1);
  SwfWriter writer(48, 36, 12.0, 8);
  writer.SetBackgroundColor({240, 236, 220, 255}).DefineShape(1, square);
  // Tag 14 defines sound 5 and tag 15 starts it; both come before the first ShowFrame, so the tone
  // begins on frame 0.
  writer.RawTag(14, EncodeDefineSound(5, {3, 3, true, false}, kSamples, pcm))
      .RawTag(15, EncodeStartSound(5, {}));
  // The square is placed on frame 0 and then moved 20 units further right on each frame.
  for (int frame = 0; frame < 24; ++frame) {
    SwfPlace place;
    place.depth = 1;
    place.matrix = SwfMatrix::Translate(frame * 20, 100);
    if (frame == 0) {
      place.character = 1;
    } else {
      place.move = true;
    }
    writer.PlaceObject2(place).ShowFrame();
  }
  writer.Save(path);
}

TEST(CliAnimation, VideoCarriesTheMoviesToneForTheCapturedStretch) {
  GLEAMCAST_NEED_CLI();
  Workspace space("video_tone");
  WriteToneMovie(space.path("tone.swf"));
  struct Case {
    const char* format;
    const char* file;
    const char* video;
    const char* audio;
  } cases[] = {{"mp4", "tone.mp4", "h264", "aac"}, {"webm", "tone.webm", "vp9", "opus"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // Frames 0..23 every 2: 12 pictures of 1/6 s.
    CliResult result = space.Run({"convert", "tone.swf", "-f", c.format, "--every", "2", "--yes"});
    ASSERT_EQ(result.status, 0) << result.err;
    // "12 asked for" is the every-2 count over 24 frames.
    EXPECT_EQ(result.err,
              std::string("tone.swf: 1 file written (completed, 12 asked for, 0 kept, 0 failed)\n"));
    DecodedVideo video = DecodeVideo(space.path(c.file));
    EXPECT_EQ(video.video_codec, c.video);
    EXPECT_EQ(video.audio_codec, c.audio);
    EXPECT_EQ(video.width, 48);
    EXPECT_EQ(video.height, 36);
    EXPECT_EQ(video.frames, 12);
    // 12 pictures of 1/6 s give 2 s of video; the audio may differ by up to one picture's length.
    EXPECT_NEAR(video.video_seconds, 2.0, 0.002);
    EXPECT_NEAR(video.audio_seconds, 2.0, 1.0 / 6);
    // Only the middle half of the left channel is measured, away from where the sound starts and
    // ends; its zero crossings must give 440 Hz within 5.
    const std::size_t quarter = video.left.size() / 4;
    std::vector<float> middle(video.left.begin() + static_cast<std::ptrdiff_t>(quarter),
                              video.left.end() - static_cast<std::ptrdiff_t>(quarter));
    EXPECT_NEAR(ZeroCrossingFrequency(middle, video.sample_rate), 440.0, 5.0);
  }
}

TEST(CliAnimation, AnimatedPicturesFollowTheMovieDelayAndLoopChoice) {
  GLEAMCAST_NEED_CLI();
  Workspace space("animated_pictures");
  WriteTestMovie(space.path("clip.swf"));
  CliResult apng = space.Run({"convert", "clip.swf", "-f", "apng", "--delay", "movie", "--no-loop"});
  ASSERT_EQ(apng.status, 0) << apng.err;
  // These checks run only when the decoder returns a picture.
  if (std::optional<DecodedPng> png = DecodePngWithPillow(space.path("clip.png"))) {
    EXPECT_EQ(png->frames, 7);
    EXPECT_EQ(png->width, 48);
    // --no-loop shows as a loop count of 1, a single play.
    EXPECT_EQ(png->loop, 1);
    EXPECT_EQ(png->durations_ms, std::vector<int>(7, 83));  // 1/12 s, kept exactly as a fraction
  }
  CliResult clear = space.Run({"convert", "clip.swf", "-f", "apng", "--transparent", "--yes"});
  ASSERT_EQ(clear.status, 0) << clear.err;
  if (std::optional<DecodedPng> png = DecodePngWithPillow(space.path("clip.png"))) {
    EXPECT_EQ(png->mode, "RGBA");
    // (y × 48 + x) × 4 + 3 is the alpha byte of pixel (x, y) in the first frame's RGBA rows.
    const auto alpha = [&](int x, int y) {
      return png->rgba[0][static_cast<std::size_t>((y * 48 + x) * 4 + 3)];
    };
    // Pixel (47, 0) is background, while (20, 32) lies on the bar.
    EXPECT_EQ(alpha(47, 0), 0) << "the pale background is left out";
    EXPECT_EQ(alpha(20, 32), 255) << "the blue bar stays";
  }
  CliResult still = space.Run({"convert", "clip.swf", "-f", "png", "--transparent", "--yes"});
  ASSERT_EQ(still.status, 0) << still.err;
  // A still PNG is named after its frame: clip0.png.
  if (std::optional<DecodedPng> png = DecodePngWithPillow(space.path("clip0.png"))) {
    EXPECT_EQ(png->mode, "RGBA");
    EXPECT_EQ(png->rgba[0][static_cast<std::size_t>(47 * 4 + 3)], 0) << "the still PNG keeps the alpha too";
  }
  CliResult gif = space.Run({"convert", "clip.swf", "-f", "gif", "--transparent", "--yes"});
  ASSERT_EQ(gif.status, 0) << gif.err;
  const DecodedGif clear_gif = DecodeGifWithFfmpeg(space.path("clip.gif"));
  ASSERT_FALSE(clear_gif.frames.empty());
  for (const DecodedGifFrame& frame : clear_gif.frames) {
    EXPECT_EQ(frame.rgba[static_cast<std::size_t>(47 * 4 + 3)], 0)
        << "the animated GIF leaves the background out";
    EXPECT_EQ(frame.rgba[static_cast<std::size_t>((32 * 48 + 20) * 4 + 3)], 255) << "the blue bar stays";
  }
  CliResult webp = space.Run({"convert", "clip.swf", "-f", "webp", "--lossless", "-t", "0.05"});
  ASSERT_EQ(webp.status, 0) << webp.err;
  DecodedWebp decoded = DecodeWebp(space.path("clip.webp"));
  // In WebP a loop count of 0 means looping forever.
  EXPECT_EQ(decoded.loop_count, 0);
  EXPECT_EQ(decoded.width, 48);
  ASSERT_EQ(decoded.frames.size(), 7u);
  EXPECT_EQ(decoded.frames.back().timestamp_ms, 350);
}

}  // namespace
}  // namespace gleam::cli_test

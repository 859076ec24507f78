/*
 * Tests the animation writers by writing small generated animations in each format and reading
 * them back with outside decoders: Pillow for APNG, libwebp for WebP, and the support decoder for
 * video. The checks cover size, loop count, timing, codecs, pixels and sound. MovingSquare makes
 * the pictures, and Rgba flattens them into the decoders' RGBA order for comparison. Each fixture
 * test runs in its own temporary folder. Further tests cover the merging of repeated WebP
 * pictures, video without sound, failures that must leave no file behind, and output at every
 * target the support code prepares.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/animation/animation_error.h"
#include "converter/animation/animation_writer.h"
#include "converter/animation/video_writer.h"
#include "tests/support/animation_decoders.h"
#include "tests/support/output_targets.h"

namespace gleam::animation {
namespace {

namespace fs = std::filesystem;
using test_support::DecodePngWithPillow;
using test_support::DecodeVideo;
using test_support::DecodeWebp;

// colour is the RGB picture; alpha is either empty for an opaque picture or one byte per pixel in
// row order.
struct TestPicture {
  imaging::Bitmap colour;
  std::vector<std::uint8_t> alpha;
};

// Picture `index` of a small animation: a grey field with a 3x3 square of a colour of its own
// that moves one pixel right per picture; with alpha the left two columns are clear and the
// third half covered.
TestPicture MovingSquare(int index, int width, int height, bool with_alpha) {
  TestPicture picture{imaging::Bitmap(width, height), {}};
  picture.colour.fill({90, 90, 90});
  // Each index has its own colour: index 0 is (20,200,250), index 1 is (60,200,220), index 4 is
  // (180,200,130).
  const imaging::Rgb square{static_cast<std::uint8_t>(40 * index + 20), 200,
                            static_cast<std::uint8_t>(250 - 30 * index)};
  // Rows 2 to 4 and columns 3+index to 5+index, clipped at the right edge; with kHeight 7 the rows
  // always fit.
  for (int y = 2; y < 5; ++y)
    for (int x = 3 + index; x < 6 + index && x < width; ++x) picture.colour.set_pixel(x, y, square);
  if (with_alpha) {
    // Pixel (x,y) is at y*width+x, so the three writes below set columns 0, 1 and 2 of each row.
    picture.alpha.assign(static_cast<std::size_t>(width * height), 255);
    for (int y = 0; y < height; ++y) {
      picture.alpha[static_cast<std::size_t>(y * width)] = 0;
      picture.alpha[static_cast<std::size_t>(y * width + 1)] = 0;
      picture.alpha[static_cast<std::size_t>(y * width + 2)] = 128;
    }
  }
  return picture;
}

// Flattens to R,G,B,A per pixel, row by row; an empty alpha gives A 255 everywhere, the form a
// decoder returns for an opaque picture.
std::vector<std::uint8_t> Rgba(const TestPicture& picture) {
  std::vector<std::uint8_t> out;
  for (int y = 0; y < picture.colour.height(); ++y)
    for (int x = 0; x < picture.colour.width(); ++x) {
      imaging::Rgb c = picture.colour.pixel(x, y);
      std::size_t i = static_cast<std::size_t>(y * picture.colour.width() + x);
      out.insert(out.end(), {c.r, c.g, c.b, picture.alpha.empty() ? std::uint8_t{255} : picture.alpha[i]});
    }
  return out;
}

class AnimationWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named by process id so that parallel test processes do not share it; it is
    // emptied before each test and removed after.
    folder_ = fs::temp_directory_path() / ("gleamcast_animation_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  fs::path folder_;
};

constexpr int kWidth = 13, kHeight = 7;  // odd on purpose
// Durations as fractions of a second: 1/12, 1/12 and 1/4, which are 83.33, 83.33 and 250 ms.
const Seconds kDurations[] = {{1, 12}, {1, 12}, {1, 4}};

// Writes pictures 0 to 2 with kDurations at the fixed size. ASSERT_TRUE returns only from this
// helper, so a failed Finish still lets the calling test go on to read the file.
void WriteThree(AnimationFormat format, const std::string& path, AnimationOptions options) {
  options.width = kWidth;
  options.height = kHeight;
  auto writer = OpenAnimationWriter(format, path, options);
  for (int i = 0; i < 3; ++i) {
    TestPicture picture = MovingSquare(i, kWidth, kHeight, options.alpha);
    writer->AddPicture(picture.colour, picture.alpha, kDurations[i]);
  }
  ASSERT_TRUE(writer->Finish());
}

TEST_F(AnimationWriters, ApngIsReadBackByPillowPixelForPixel) {
  for (bool alpha : {false, true}) {
    SCOPED_TRACE(alpha ? "with alpha" : "opaque");
    const std::string path = Path("moving.png");
    AnimationOptions options;
    options.alpha = alpha;
    options.loop_count = 2;
    WriteThree(AnimationFormat::kApng, path, options);
    std::optional<test_support::DecodedPng> png = DecodePngWithPillow(path);
    // The decoder returns nothing when Python or Pillow is missing, and the whole test is then
    // skipped at its first pass.
    if (!png) GTEST_SKIP() << "python3 with Pillow is not installed";
    EXPECT_EQ(png->width, kWidth);
    EXPECT_EQ(png->height, kHeight);
    EXPECT_EQ(png->loop, 2);
    EXPECT_EQ(png->mode, alpha ? "RGBA" : "RGB");
    // Each APNG delay is read back in whole milliseconds: 1/12 s is 83.33 ms, giving 83, and 1/4 s
    // gives 250.
    EXPECT_EQ(png->durations_ms, (std::vector<int>{83, 83, 250}));
    ASSERT_EQ(png->frames, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(png->rgba[i], Rgba(MovingSquare(i, kWidth, kHeight, alpha))) << i;
  }
}

TEST_F(AnimationWriters, WebpIsReadBackByLibwebp) {
  struct Case {
    bool lossless, alpha;
  } cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lossless ? "lossless" : "lossy") + (c.alpha ? " with alpha" : ""));
    const std::string path = Path("moving.webp");
    AnimationOptions options;
    options.alpha = c.alpha;
    options.loop_count = 3;
    options.lossless = c.lossless;
    WriteThree(AnimationFormat::kWebp, path, options);
    test_support::DecodedWebp webp = DecodeWebp(path);
    EXPECT_EQ(webp.width, kWidth);
    EXPECT_EQ(webp.height, kHeight);
    EXPECT_EQ(webp.loop_count, 3);
    if (c.alpha) {
      EXPECT_TRUE(webp.has_alpha);
    }
    ASSERT_EQ(webp.frames.size(), 3u);
    const int ends[] = {83, 167, 417};  // milliseconds, the error carried
    for (int i = 0; i < 3; ++i) {
      // WebP frames carry end times: 83.33 gives 83, 166.67 gives 167 and 416.67 gives 417, so
      // rounding does not add up from frame to frame.
      EXPECT_EQ(webp.frames[i].timestamp_ms, ends[i]);
      std::vector<std::uint8_t> expected = Rgba(MovingSquare(i, kWidth, kHeight, c.alpha));
      // The colour of a clear pixel is not kept.
      for (std::size_t p = 0; p < expected.size(); p += 4)
        if (expected[p + 3] == 0) expected[p] = expected[p + 1] = expected[p + 2] = 0;
      if (c.lossless) {
        EXPECT_EQ(webp.frames[i].rgba, expected) << i;
        continue;
      }
      // Lossy: the clear columns stay clear, the square's centre keeps its colour roughly.
      const std::size_t centre = static_cast<std::size_t>((3 * kWidth + 4 + i) * 4);
      // Lossy coding may move each colour channel by up to 40 levels.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(webp.frames[i].rgba[centre + k], expected[centre + k], 40) << i;
      if (c.alpha) {
        // Byte 3 is the alpha of pixel (0,0), which lies in the clear first column.
        EXPECT_EQ(webp.frames[i].rgba[3], 0);
      }
    }
  }
}

TEST_F(AnimationWriters, WebpJoinsARepeatedPictureToTheFrameBeforeIt) {
  const std::string path = Path("repeat.webp");
  AnimationOptions options;
  options.width = kWidth;
  options.height = kHeight;
  options.lossless = true;
  auto writer = OpenAnimationWriter(AnimationFormat::kWebp, path, options);
  // Three copies of picture 0, then two of picture 1, each 1/10 s long; they should become two
  // frames ending at 300 and 500 ms.
  for (int index : {0, 0, 0, 1, 1}) {
    TestPicture picture = MovingSquare(index, kWidth, kHeight, false);
    writer->AddPicture(picture.colour, picture.alpha, Seconds{1, 10});
  }
  ASSERT_TRUE(writer->Finish());
  test_support::DecodedWebp webp = DecodeWebp(path);
  ASSERT_EQ(webp.frames.size(), 2u);
  EXPECT_EQ(webp.frames[0].timestamp_ms, 300);
  EXPECT_EQ(webp.frames[1].timestamp_ms, 500);
  EXPECT_EQ(webp.frames[1].rgba, Rgba(MovingSquare(1, kWidth, kHeight, false)));
}

// A 440 Hz tone at the writer's input rate, stereo.
std::vector<std::int16_t> ToneSamples(double seconds) {
  // Samples per channel: each value is stored twice, left then right, so the vector holds 2*count
  // values with amplitude 10000.
  const int count = static_cast<int>(seconds * kSoundRate);
  std::vector<std::int16_t> samples;
  for (int i = 0; i < count; ++i) {
    auto value = static_cast<std::int16_t>(std::lround(10000 * std::sin(2 * M_PI * 440.0 * i / kSoundRate)));
    samples.insert(samples.end(), {value, value});
  }
  return samples;
}

TEST_F(AnimationWriters, VideoHasItsPicturesTimeAndSoundInStep) {
  struct Case {
    AnimationFormat format;
    const char* name;
    const char* video;
    const char* audio;
    int width, height;  // as stored: H.264 pads to an even size
  } cases[] = {
      {AnimationFormat::kMp4, "tone.mp4", "h264", "aac", 14, 8},
      {AnimationFormat::kWebm, "tone.webm", "vp9", "opus", 13, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!VideoEncodersPresent(c.format)) {
      ADD_FAILURE() << "FFmpeg lacks the encoders for " << c.name;
      continue;
    }
    const Seconds picture_time{1, 12};
    AnimationOptions options{.width = kWidth, .height = kHeight, .picture_time = picture_time, .sound = true};
    auto writer = OpenAnimationWriter(c.format, Path(c.name), options);
    // 18 pictures of 1/12 s, each followed by its share of the tone; the last share is long
    // and must be cut at the end of the pictures.
    const std::vector<std::int16_t> tone = ToneSamples(2.0);
    // The interleaved sample count of 1/12 s: two channels times kSoundRate/12 samples each.
    const std::size_t share = 2 * kSoundRate / 12;
    for (int i = 0; i < 18; ++i) {
      TestPicture picture = MovingSquare(i % 3, kWidth, kHeight, false);
      writer->AddPicture(picture.colour, {}, picture_time);
      const std::size_t from = share * static_cast<std::size_t>(i);
      // The last call takes the rest of the 2 s tone, from 17/12 s onward. The 18 pictures end at
      // 1.5 s, so about 0.5 s of sound lies past them.
      const std::size_t length = i == 17 ? tone.size() - from : share;
      writer->AddSound(std::span(tone).subspan(from, length));
    }
    ASSERT_TRUE(writer->Finish());
    test_support::DecodedVideo video = DecodeVideo(Path(c.name));
    EXPECT_EQ(video.video_codec, c.video);
    EXPECT_EQ(video.audio_codec, c.audio);
    EXPECT_EQ(video.width, c.width);
    EXPECT_EQ(video.height, c.height);
    EXPECT_EQ(video.frames, 18);
    EXPECT_NEAR(video.video_seconds, 1.5, 0.002);  // WebM keeps milliseconds
    // The sound may differ from 1.5 s by up to one picture time, 1/12 s, either way.
    EXPECT_NEAR(video.audio_seconds, 1.5, 1.0 / 12);
    // The middle of the sound, away from the encoders' start and end.
    const std::size_t quarter = video.left.size() / 4;
    std::vector<float> middle(video.left.begin() + static_cast<std::ptrdiff_t>(quarter),
                              video.left.end() - static_cast<std::ptrdiff_t>(quarter));
    EXPECT_NEAR(test_support::ZeroCrossingFrequency(middle, video.sample_rate), 440.0, 5.0);
    // The grey field of the first picture, within the colour conversion's rounding.
    ASSERT_FALSE(video.first_picture_rgb.empty());
    EXPECT_NEAR(video.first_picture_rgb[0], 90, 6);
    // The padded column repeats the picture's last one.
    if (c.width > kWidth) {
      EXPECT_NEAR(video.first_picture_rgb[3 * (c.width - 1)], 90, 6);
    }
  }
}

TEST_F(AnimationWriters, VideoWithoutSoundHasOnlyPictures) {
  const Seconds picture_time{256 * 2, 7673};  // 29.97 frames per second, every second frame
  AnimationOptions options{.width = 16, .height = 16, .picture_time = picture_time};
  auto writer = OpenAnimationWriter(AnimationFormat::kMp4, Path("quiet.mp4"), options);
  for (int i = 0; i < 30; ++i) {
    TestPicture picture = MovingSquare(i % 5, 16, 16, false);
    writer->AddPicture(picture.colour, {}, picture_time);
  }
  ASSERT_TRUE(writer->Finish());
  test_support::DecodedVideo video = DecodeVideo(Path("quiet.mp4"));
  EXPECT_TRUE(video.audio_codec.empty());
  EXPECT_EQ(video.frames, 30);
  // 30 pictures of 512/7673 s each come to about 2.0018 s.
  EXPECT_NEAR(video.video_seconds, 30.0 * 512 / 7673, 1e-3);
}

// Each format is tried three ways in the same folder: finishing with no picture, abandoning after
// rejected pictures, and finishing into a missing folder. Afterwards the folder must be empty.
TEST_F(AnimationWriters, NothingIsLeftWhenAWriterFailsOrIsAbandoned) {
  for (AnimationFormat format :
       {AnimationFormat::kApng, AnimationFormat::kWebp, AnimationFormat::kMp4, AnimationFormat::kWebm}) {
    const std::string path = Path(std::string("out.") + AnimationExtension(format));
    SCOPED_TRACE(path);
    AnimationOptions options{.width = kWidth, .height = kHeight, .picture_time = {1, 10}, .sound = true};
    TestPicture picture = MovingSquare(0, kWidth, kHeight, false);
    // One column wider than the writer's size, so AddPicture must reject it.
    TestPicture wrong = MovingSquare(0, kWidth + 1, kHeight, false);
    {
      auto writer = OpenAnimationWriter(format, path, options);
      EXPECT_FALSE(writer->Finish()) << "no picture: no file";
    }
    {
      auto writer = OpenAnimationWriter(format, path, options);
      writer->AddPicture(picture.colour, {}, {1, 10});
      EXPECT_THROW(writer->AddPicture(wrong.colour, {}, {1, 10}), AnimationError);
      // Three alpha bytes do not match the 13*7 = 91 pixels of the picture.
      EXPECT_THROW(writer->AddPicture(picture.colour, std::vector<std::uint8_t>(3, 0), {1, 10}),
                   AnimationError);
      // Destroyed without Finish, as a cancelled run does.
    }
    {
      auto writer = OpenAnimationWriter(format, Path("missing/folder/out"), options);
      writer->AddPicture(picture.colour, {}, {1, 10});
      EXPECT_THROW(writer->Finish(), AnimationError);
    }
    EXPECT_TRUE(fs::is_empty(folder_));
  }
  // Options with only the height set must be refused at open, and so must a picture time of 0/1 in
  // the next call.
  AnimationOptions empty;
  empty.height = 5;
  EXPECT_THROW(OpenAnimationWriter(AnimationFormat::kApng, Path("a.png"), empty), AnimationError);
  EXPECT_THROW(OpenAnimationWriter(AnimationFormat::kMp4, Path("a.mp4"),
                                   {.width = 4, .height = 4, .picture_time = {0, 1}}),
               AnimationError);
}

TEST(AnimationOutputTargets, EveryFormatWritesSafelyWhereverItGoes) {
  for (AnimationFormat format :
       {AnimationFormat::kApng, AnimationFormat::kWebp, AnimationFormat::kMp4, AnimationFormat::kWebm}) {
    SCOPED_TRACE(AnimationExtension(format));
    // The support helper chooses the paths and runs the lambda for each one; the lambda writes one
    // 8x8 picture of 1/10 s and ignores Finish's result.
    test_support::ExpectSafeOutputAtEveryTarget(
        std::string("out.") + AnimationExtension(format), [format](const fs::path& path) {
          AnimationOptions options{.width = 8, .height = 8, .picture_time = {1, 10}};
          auto writer = OpenAnimationWriter(format, path.string(), options);
          TestPicture picture = MovingSquare(1, 8, 8, false);
          writer->AddPicture(picture.colour, {}, {1, 10});
          writer->Finish();
        });
  }
}

}  // namespace
}  // namespace gleam::animation

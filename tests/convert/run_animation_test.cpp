// The run's single-file animated outputs (video, APNG, WebP) and the delay that follows the
// movie: the file reopened by an independent decoder, and a cancelled or failed run leaving
// nothing behind.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "converter/convert/convert_error.h"
#include "converter/convert/output_naming.h"
#include "tests/convert/run_test_fakes.h"
#include "tests/support/animation_decoders.h"

namespace gleam::convert {
namespace {

using run_fakes::RunRig;

// Pictures 0..3 of frames 0, 2, 4, 6 of a 12 frames-per-second movie, 16x12.
RunRig& AnimationRig(RunRig& rig, int format) {
  // An end of 8 with a step of 2 gives 4 pictures at frames 0, 2, 4 and 6. The output size equals
  // the movie size, so no resampling happens unless a test changes it.
  rig.dialog.format = format;
  rig.main.end = 8;
  rig.main.ips = 2;
  rig.main.width = rig.main.movie_w = 16;
  rig.main.height = rig.main.movie_h = 12;
  rig.player.frame_rate = 12;
  return rig;
}

// Builds the expected RGBA bytes of a solid picture: the colour repeated over the given number of
// pixels, each one fully opaque.
std::vector<std::uint8_t> Opaque(imaging::Rgb colour, int pixels) {
  std::vector<std::uint8_t> rgba;
  for (int i = 0; i < pixels; ++i) rgba.insert(rgba.end(), {colour.r, colour.g, colour.b, 255});
  return rgba;
}

// A typed delay of 0.25 s should appear as 250 ms on every picture. With loop set to false, both
// decoders are expected to report a loop value of 1.
TEST(RunAnimation, ApngAndWebpHoldEveryPictureWithTheTypedDelay) {
  for (int format : {kFormatApng, kFormatWebp}) {
    const bool apng = format == kFormatApng;
    SCOPED_TRACE(apng ? "apng" : "webp");
    RunRig rig(apng ? "apng_pictures" : "webp_pictures");
    AnimationRig(rig, format);
    rig.dialog.delay = "0.25";
    rig.dialog.loop = false;
    RunOutcome outcome = rig.Run();
    EXPECT_EQ(outcome.end, RunEnd::kCompleted);
    const std::string name = apng ? "intro.png" : "intro.webp";
    ASSERT_EQ(outcome.written_files, std::vector<std::string>{rig.dir.path(name)});
    EXPECT_EQ(rig.dir.files(), std::vector<std::string>{name});
    std::vector<std::vector<std::uint8_t>> frames;
    if (apng) {
      auto png = test_support::DecodePngWithPillow(rig.dir.path(name));
      // Decoding the APNG needs an external Python with Pillow. Without it the test is skipped
      // rather than failed.
      if (!png) GTEST_SKIP() << "python3 with Pillow is not installed";
      EXPECT_EQ(png->durations_ms, (std::vector<int>{250, 250, 250, 250}));
      EXPECT_EQ(png->loop, 1);
      frames = png->rgba;
    } else {
      test_support::DecodedWebp webp = test_support::DecodeWebp(rig.dir.path(name));
      EXPECT_EQ(webp.loop_count, 1);
      ASSERT_EQ(webp.frames.size(), 4u);
      // The decoder's timestamp for the last of the four frames is 1000 ms, which is four times
      // the 250 ms delay.
      EXPECT_EQ(webp.frames.back().timestamp_ms, 1000);
      for (const auto& frame : webp.frames) frames.push_back(frame.rgba);
    }
    ASSERT_EQ(frames.size(), 4u);
    // Picture i was taken at frame 2 * i, so its colour is FrameColour(2 * i) over all 16 x 12
    // pixels.
    if (apng) {  // lossy WebP only comes near
      for (int i = 0; i < 4; ++i) EXPECT_EQ(frames[i], Opaque(run_fakes::FrameColour(2 * i), 16 * 12)) << i;
    }
  }
}

// The video should run at the movie's 12 frames per second divided over the step of 2. Its sound
// track should come from one sound start plus one request per picture.
TEST(RunAnimation, VideoRunsAtTheMovieRateOverTheStepWithTheMoviesSound) {
  struct Case {
    int format;
    const char* name;
  } cases[] = {{kFormatMp4, "intro.mp4"}, {kFormatWebm, "intro.webm"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunRig rig(std::string("video_") + (c.format == kFormatMp4 ? "mp4" : "webm"));
    AnimationRig(rig, c.format);
    // 48 frames with a step of 2 give 24 pictures.
    rig.main.end = 48;  // 24 pictures of 2/12 s: 4 seconds
    rig.player.sound = true;
    RunOutcome outcome = rig.Run();
    EXPECT_EQ(outcome.end, RunEnd::kCompleted);
    EXPECT_EQ(rig.player.sound_starts, 1);
    // Each of the 24 pictures asks for the sound of 2 movie frames, which is the step.
    EXPECT_EQ(rig.player.sound_requests, std::vector<int>(24, 2));
    test_support::DecodedVideo video = test_support::DecodeVideo(rig.dir.path(c.name));
    EXPECT_EQ(video.frames, 24);
    EXPECT_NEAR(video.video_seconds, 4.0, 0.002);
    // The audio length may differ from 4 s by up to one picture's length (2 / 12 s). The video
    // length must match almost exactly.
    EXPECT_NEAR(video.audio_seconds, 4.0, 2.0 / 12);
    // Only the middle half of the left channel is measured, so the start and end of the track do
    // not disturb the frequency estimate. A tone of about 440 Hz is expected.
    const std::size_t quarter = video.left.size() / 4;
    std::vector<float> middle(video.left.begin() + static_cast<std::ptrdiff_t>(quarter),
                              video.left.end() - static_cast<std::ptrdiff_t>(quarter));
    EXPECT_NEAR(test_support::ZeroCrossingFrequency(middle, video.sample_rate), 440.0, 5.0);
  }
}

// A movie painted with alpha and a transparent run should give an RGBA file. The alpha should
// still be correct after scaling the movie up to double size.
TEST(RunAnimation, TransparentRunKeepsAlphaThroughResampling) {
  // The APNG, and the still PNG as one of the still formats that keep alpha.
  for (const auto& [format, file] : {std::pair{kFormatApng, "intro.png"}, std::pair{kFormatPng, "intro0.png"}}) {
    SCOPED_TRACE(file);
    RunRig rig("apng_alpha");
    AnimationRig(rig, format);
    // An end of 2 with a step of 2 gives a single picture.
    rig.main.end = 2;
    rig.main.width = 32;  // twice the movie's size: the alpha is resampled too
    rig.main.height = 24;
    rig.player.paints_alpha = true;
    rig.dialog.animation.transparent = true;
    RunOutcome outcome = rig.Run();
    EXPECT_EQ(outcome.failed_count, 0) << outcome.last_error;
    auto png = test_support::DecodePngWithPillow(rig.dir.path(file));
    if (!png) GTEST_SKIP() << "python3 with Pillow is not installed";
    EXPECT_EQ(png->mode, "RGBA");
    ASSERT_EQ(png->frames, 1);
    const auto alpha = [&](int x, int y) {
      // Reads the alpha byte of pixel (x, y) in the first frame's 32-pixel-wide RGBA rows. The row
      // index is y * 32 + x, and the alpha is the fourth byte, hence * 4 + 3.
      return png->rgba[0][static_cast<std::size_t>((y * 32 + x) * 4 + 3)];
    };
    // The expected values are fully transparent near the left edge and fully opaque near the right
    // edge.
    EXPECT_EQ(alpha(2, 12), 0);
    EXPECT_EQ(alpha(29, 12), 255);
    // The check of a player that cannot paint alpha is made only for the APNG.
    if (format != kFormatApng) continue;
    rig.player.paints_alpha = false;  // a player that cannot: every picture fails, nothing is made
    rig.dir.files();
    // The first run's file is removed, so the empty-directory check sees only what the second run
    // leaves.
    std::filesystem::remove(rig.dir.path(file));
    outcome = rig.Run();
    // The single picture fails, so the failure count is 1 and no file is written.
    EXPECT_EQ(outcome.failed_count, 1);
    EXPECT_TRUE(rig.dir.files().empty());
  }
}

// For every single-file animated format, a cancel after two pictures must leave no file and ask no
// completion question. A failed save must throw and leave nothing beside the name it could not
// take.
TEST(RunAnimation, CancelledOrFailedRunLeavesNoFile) {
  for (int format : {kFormatMp4, kFormatWebm, kFormatApng, kFormatWebp}) {
    SCOPED_TRACE(format);
    {
      RunRig rig("animation_cancel");
      AnimationRig(rig, format);
      ConversionRun run(rig.main, rig.dialog, rig.surroundings, rig.player);
      rig.surroundings.on_events = [&] {
        // The event hook runs during the loop. Cancelling once two pictures are painted stops the
        // run partway.
        if (rig.player.painted.size() == 2) run.RequestCancel();
      };
      RunOutcome outcome = run.RunConversion();
      EXPECT_EQ(outcome.end, RunEnd::kCancelled);
      EXPECT_TRUE(outcome.written_files.empty());
      EXPECT_TRUE(rig.dir.files().empty());
      EXPECT_EQ(rig.surroundings.questions(SureMode::Question), 0);
    }
    {
      RunRig rig("animation_fails");
      AnimationRig(rig, format);
      // The output name is built from the same extension the run uses, so the directory blocks the
      // exact path the run writes to.
      const std::string name = "intro." + std::string(OutputExtension(format));
      std::filesystem::create_directory(rig.dir.path(name));  // the name cannot become a file
      rig.surroundings.answers = {run_fakes::kOk};
      ConversionRun run(rig.main, rig.dialog, rig.surroundings, rig.player);
      // The directory must still be there and hold nothing, so no partial output was written
      // inside it.
      EXPECT_THROW(run.RunConversion(), ConvertError);
      EXPECT_EQ(rig.dir.files(), std::vector<std::string>{name});
      EXPECT_TRUE(std::filesystem::is_empty(rig.dir.path(name)));
    }
  }
}

// When the delay follows the movie, each GIF delay is the difference between rounded running
// times. Six pictures of 8.333 hundredths end at 8.33, 16.67, 25, 33.33, 41.67 and 50, which round
// to 8, 17, 25, 33, 42 and 50. The differences are 8, 9, 8, 8, 9, 8.
TEST(RunAnimation, GifDelayFollowingTheMovieCarriesItsRounding) {
  RunRig rig("gif_movie_delay");
  AnimationRig(rig, kFormatAnimatedGif);
  rig.main.ips = 1;
  rig.main.end = 6;  // six pictures of 1/12 s: 8.33 hundredths each
  rig.dialog.delay = "0.5";
  rig.dialog.animation.delay_follows_movie = true;
  rig.Run();
  int error = 0;
  GifFileType* file = DGifOpenFileName(rig.dir.path("intro.gif").c_str(), &error);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(DGifSlurp(file), GIF_OK);
  std::vector<int> delays;
  // Collects each frame's delay from its graphics control block.
  for (int i = 0; i < file->ImageCount; ++i) {
    GraphicsControlBlock control;
    DGifSavedExtensionToGCB(file, i, &control);
    delays.push_back(control.DelayTime);
  }
  DGifCloseFile(file, &error);
  EXPECT_EQ(delays, (std::vector<int>{8, 9, 8, 8, 9, 8}));
  // The typed 0.5 s plays no part in the file, and the dialog's text is not rewritten.
  EXPECT_EQ(rig.dialog.delay, "0.5") << "the typed delay stays";
}

}  // namespace
}  // namespace gleam::convert

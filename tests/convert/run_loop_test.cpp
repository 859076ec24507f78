/*
 * Drives ConversionRun through the RunRig fakes for one still picture per sample. The tests cover
 * sampling frames by the step and naming the files, taking the capture quality per picture, manual
 * mode with Play and waits, and the ways a run ends. They also cover the destination folder
 * checks, the completion question, and failures that are skipped but reported. The rig's player
 * records painted frames and calls, and the surroundings record messages, waits, progress and
 * opened folders.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "converter/convert/convert_error.h"
#include "converter/convert/run_messages.h"
#include "imaging/image_file.h"
#include "tests/convert/run_test_fakes.h"

namespace gleam::convert {
namespace {

using run_fakes::RunRig;

// A sampling case: the frame range, the step, the frames expected to be painted and the file names
// expected on disk.
struct SamplingCase {
  std::int64_t start, end;
  double ips;
  std::vector<int> frames;
  std::vector<std::string> files;
};

// The range end is excluded, so 3..13 with a step of 1 paints frames 3 to 12. The expected names
// have one digit for 2 or 4 pictures and two digits for 10. Automatic mode uses no Play and no
// waits, and its only question is the completion one.
TEST(RunLoop, SamplesEveryIpsFramesAndNamesThePictures) {
  const SamplingCase cases[] = {
      {0, 10, 4, {0, 4}, {"intro0.png", "intro1.png"}},
      {0, 14, 4, {0, 4, 8, 12}, {"intro0.png", "intro1.png", "intro2.png", "intro3.png"}},
      {3,
       13,
       1,
       {3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       {"intro00.png", "intro01.png", "intro02.png", "intro03.png", "intro04.png", "intro05.png",
        "intro06.png", "intro07.png", "intro08.png", "intro09.png"}},
  };
  for (const SamplingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " / " << c.ips);
    RunRig rig("sampling");
    rig.main.start = c.start;
    rig.main.end = c.end;
    rig.main.ips = c.ips;
    // The player starts at the range's first frame, just as the main window would leave it.
    rig.player.current = static_cast<int>(c.start);
    RunOutcome outcome = rig.Run();
    EXPECT_EQ(rig.player.painted, c.frames);
    EXPECT_EQ(rig.dir.files(), c.files);
    EXPECT_EQ(rig.main.picture_count, static_cast<int>(c.files.size()));
    EXPECT_EQ(outcome.end, RunEnd::kCompleted);
    EXPECT_EQ(rig.surroundings.progress_max, static_cast<int>(c.files.size()));
    EXPECT_EQ(rig.surroundings.progress, static_cast<int>(c.files.size()));
    EXPECT_EQ(rig.player.play_calls, 0);
    EXPECT_TRUE(rig.surroundings.waits.empty());
    EXPECT_EQ(rig.surroundings.questions(SureMode::Question), 1);  // the completion question
  }
}

// The quality is read before the paint hook runs for a picture. The change made at frame 1
// therefore shows only on frame 2.
TEST(RunLoop, TheCapturePlayerDrawsAtTheMainWindowsQuality) {
  RunRig rig("quality");
  rig.main.end = 3;
  rig.main.stage_quality = player::StageQuality::kLow;
  // A choice changed during the run counts from the next picture.
  rig.player.before_paint = [&rig](int frame) {
    if (frame == 1) rig.main.stage_quality = player::StageQuality::k8x8;
  };
  rig.Run();
  EXPECT_EQ(rig.player.painted_qualities,
            (std::vector<player::StageQuality>{player::StageQuality::kLow, player::StageQuality::kLow,
                                               player::StageQuality::k8x8}));
}

// A range of 5..5 gives 0 pictures. The run then writes, paints and asks nothing, not even the
// completion question.
TEST(RunLoop, EmptyRangeProducesNothingAndAsksNothing) {
  RunRig rig("empty");
  rig.main.start = rig.main.end = 5;
  RunOutcome outcome = rig.Run();
  EXPECT_EQ(outcome.picture_count, 0);
  EXPECT_TRUE(rig.dir.files().empty());
  EXPECT_TRUE(rig.surroundings.shown.empty());
  EXPECT_TRUE(rig.player.painted.empty());
}

// Manual mode sets the frame limit to 0 and calls Play once. It then takes ips1 pictures with a 60
// ms wait before each, without moving the player.
TEST(RunLoop, ManualModePlaysAndTakesIps1PicturesSixtyMillisecondsApart) {
  RunRig rig("manual");
  rig.main.manual = true;
  rig.main.ips1 = 3;
  rig.Run();
  EXPECT_EQ(rig.main.limit, 0);
  EXPECT_EQ(rig.player.play_calls, 1);
  EXPECT_EQ(rig.player.painted, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(rig.surroundings.waits, (std::vector<int>{60, 60, 60}));
  EXPECT_TRUE(rig.player.gotos.empty());
  EXPECT_EQ(rig.main.picture_count, 3);

  // frame_limit stays 0: a later automatic run also takes IPS1 pictures without stepping,
  // and without Play.
  rig.main.manual = false;
  // The player is reset so that the second run's Play calls are counted alone. That run writes to
  // names that already exist, and kYesAll is the answer queued for it.
  rig.player.playing = false;
  rig.player.play_calls = 0;
  rig.surroundings.answers = {run_fakes::kYesAll};
  rig.Run();
  EXPECT_EQ(rig.player.play_calls, 0);
  EXPECT_TRUE(rig.player.gotos.empty());
  EXPECT_EQ(rig.main.picture_count, 3);
}

// A one-frame movie with a limit of 0 takes ips1 pictures, here 30, without calling Play. Thirty
// pictures need two digits in their names.
TEST(RunLoop, SingleFrameMovieIsCapturedWithoutPlay) {
  RunRig rig("single");
  rig.main.limit = 0;
  rig.main.start = rig.main.end = 0;
  rig.main.ips1 = 30;
  rig.player.total = 1;
  rig.Run();
  EXPECT_EQ(rig.player.play_calls, 0);
  EXPECT_EQ(rig.player.painted.size(), 30u);
  EXPECT_EQ(rig.dir.files().front(), "intro00.png");
}

// The range asks for 5 pictures at a step of 2, but the movie has only frames 0 to 4. The run ends
// when frame 4 is reached, after three pictures, at loop position 2.
TEST(RunLoop, LastFrameOfTheMovieEndsTheLoop) {
  RunRig rig("movie_end");
  rig.player.total = 5;
  rig.main.limit = 4;
  rig.main.end = 10;
  rig.main.ips = 2;  // 5 pictures asked, frames 0, 2, 4, then the movie is over
  RunOutcome outcome = rig.Run();
  EXPECT_EQ(outcome.end, RunEnd::kMovieEnded);
  EXPECT_EQ(outcome.loop_position, 2);
  EXPECT_EQ(rig.player.painted, (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(rig.dir.files(), (std::vector<std::string>{"intro0.png", "intro1.png", "intro2.png"}));
  EXPECT_TRUE(outcome.completion_asked);
}

// A cancel requested during the events after two paints stops the loop before the third picture.
// The two files are kept, the completion question is still asked, and the run is no longer in
// progress.
TEST(RunLoop, CancelRequestEndsTheLoopAtTheNextCheck) {
  RunRig rig("cancel");
  rig.main.end = 6;
  ConversionRun run(rig.main, rig.dialog, rig.surroundings, rig.player);
  rig.surroundings.on_events = [&] {
    if (rig.player.painted.size() == 2) run.RequestCancel();
  };
  RunOutcome outcome = run.RunConversion();
  EXPECT_EQ(outcome.end, RunEnd::kCancelled);
  EXPECT_EQ(rig.dir.files(), (std::vector<std::string>{"intro0.png", "intro1.png"}));
  EXPECT_TRUE(outcome.completion_asked);
  EXPECT_FALSE(run.run_in_progress());
}

// A chosen but empty folder is refused with a message. A path two levels below an existing folder
// is refused before any painting. A new folder one level down is created and used.
TEST(RunLoop, DestinationChecks) {
  RunRig rig("destination");
  rig.dialog.folder_chosen = true;
  rig.dialog.folder = "";
  RunOutcome outcome = rig.Run();
  EXPECT_EQ(outcome.end, RunEnd::kRefused);
  ASSERT_EQ(rig.surroundings.shown.size(), 1u);
  EXPECT_EQ(rig.surroundings.shown[0].text, "          Please select output folder!");
  EXPECT_EQ(rig.surroundings.shown[0].mode, SureMode::Message);

  rig.surroundings.shown.clear();
  rig.dialog.folder = rig.dir.path("missing/parent");  // one level is created, not two
  outcome = rig.Run();
  EXPECT_EQ(outcome.end, RunEnd::kRefused);
  ASSERT_EQ(rig.surroundings.shown.size(), 1u);
  EXPECT_EQ(rig.surroundings.shown[0].text, "          Error! current path is disabled!");
  EXPECT_TRUE(rig.player.painted.empty());

  rig.surroundings.shown.clear();
  rig.dialog.folder = rig.dir.path("frames");
  rig.main.end = 2;
  outcome = rig.Run();
  EXPECT_EQ(outcome.end, RunEnd::kCompleted);
  EXPECT_TRUE(std::filesystem::exists(rig.dir.path("frames/intro0.png")));
  EXPECT_TRUE(std::filesystem::exists(rig.dir.path("frames/intro1.png")));
}

// Answering OK to the completion question opens the destination folder. The surroundings are no
// longer busy afterwards.
TEST(RunLoop, CompletionQuestionOpensTheDestinationFolder) {
  RunRig rig("completion");
  rig.main.end = 2;
  rig.surroundings.answers = {run_fakes::kOk};
  RunOutcome outcome = rig.Run();
  ASSERT_EQ(rig.surroundings.shown.size(), 1u);
  EXPECT_EQ(rig.surroundings.shown[0].mode, SureMode::Question);
  EXPECT_EQ(rig.surroundings.shown[0].text,
            "                 Generation process finish!\r         Do you want to open destination folder?");
  EXPECT_EQ(rig.surroundings.opened, (std::vector<std::string>{rig.dir.folder()}));
  EXPECT_TRUE(outcome.folder_opened);
  EXPECT_FALSE(rig.surroundings.busy);
}

// A picture whose paint throws is skipped and counted, while the following pictures keep their own
// frames and numbers. A failure message naming 1 of 4 comes first, then the completion question.
// The report for picture 1 is marked as failed.
TEST(RunLoop, FailedPictureIsSkippedCountedAndReported) {
  RunRig rig("failure");
  rig.main.end = 4;
  rig.player.before_paint = [](int frame) {
    if (frame == 1) throw std::runtime_error("paint failed");
  };
  RunOutcome outcome = rig.Run();
  // The player still moves on: pictures 2 and 3 keep their own frames.
  EXPECT_EQ(rig.player.painted, (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(rig.dir.files(), (std::vector<std::string>{"intro0.png", "intro2.png", "intro3.png"}));
  EXPECT_EQ(outcome.failed_count, 1);
  ASSERT_EQ(rig.surroundings.shown.size(), 2u);
  EXPECT_EQ(rig.surroundings.shown[0].mode, SureMode::Message);
  EXPECT_NE(rig.surroundings.shown[0].text.find("1 of 4 pictures could not be written"), std::string::npos);
  EXPECT_EQ(rig.surroundings.shown[1].mode, SureMode::Question);
  EXPECT_EQ(rig.surroundings.reports[1].result, PictureResult::kFailed);
}

// When every picture fails, only the failure message is shown and the completion question is left
// out.
TEST(RunLoop, NothingWrittenIsNotReportedAsFinished) {
  RunRig rig("all_failed");
  rig.main.end = 3;
  rig.player.before_paint = [](int) { throw std::runtime_error("paint failed"); };
  RunOutcome outcome = rig.Run();
  EXPECT_EQ(outcome.failed_count, 3);
  ASSERT_EQ(rig.surroundings.shown.size(), 1u);
  EXPECT_EQ(rig.surroundings.shown[0].mode, SureMode::Message);
  EXPECT_FALSE(outcome.completion_asked);
}

// The 8 x 6 movie is resampled to 5 x 4 and the Invert effect is applied. Because frame 0 is one
// flat colour, pixel (2, 2) of the BMP should be 255 minus each channel of that colour.
TEST(RunLoop, OutputSizeAndEffectApply) {
  RunRig rig("resize");
  rig.main.end = 1;
  rig.main.width = 5;
  rig.main.height = 4;  // differs from the movie's 8 x 6: resampled, but the capture has the output size
  rig.main.effect = "Invert";
  rig.dialog.format = kFormatBmp;
  rig.Run();
  imaging::Bitmap written = imaging::ReadImageFile(rig.dir.path("intro0.bmp"));
  ASSERT_EQ(written.width(), 5);
  ASSERT_EQ(written.height(), 4);
  imaging::Rgb colour = run_fakes::FrameColour(0);
  EXPECT_EQ(written.pixel(2, 2), (imaging::Rgb{static_cast<std::uint8_t>(255 - colour.r),
                                               static_cast<std::uint8_t>(255 - colour.g),
                                               static_cast<std::uint8_t>(255 - colour.b)}));
}

}  // namespace
}  // namespace gleam::convert

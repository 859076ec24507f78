/*
 * Checks how a conversion run handles output files that already exist. Each test builds a RunRig
 * in its own temporary folder, pre-writes some of the expected output names, scripts the answers
 * to the overwrite question and then inspects the files, the frames the fake player painted, the
 * per-picture reports and the questions shown. Answers are taken from the front of the script in
 * the order the questions appear, and a question with no scripted answer reads as No.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/convert/run_test_fakes.h"

namespace gleam::convert {
namespace {

using run_fakes::RunRig;

void WriteText(const std::string& path, const std::string& text) {
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before the run starts.
  std::ofstream(path) << text;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  // Reads to end of file; a file that cannot be opened yields an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(RunOverwrite, NoKeepsTheFileAndShiftsTheFrameToTheNextPicture) {
  RunRig rig("overwrite_no");
  rig.main.end = 5;  // pictures 0..4
  WriteText(rig.dir.path("intro3.png"), "keep");
  // Only intro3.png exists, so this single No answers the only overwrite question of the run.
  rig.surroundings.answers = {run_fakes::kNo};
  RunOutcome outcome = rig.Run();
  EXPECT_EQ(ReadText(rig.dir.path("intro3.png")), "keep");
  // Picture 3 took no frame, so picture 4 takes frame 3.
  EXPECT_EQ(rig.player.painted, (std::vector<int>{0, 1, 2, 3}));
  ASSERT_EQ(rig.surroundings.reports.size(), 5u);
  EXPECT_EQ(rig.surroundings.reports[3].result, PictureResult::kSkipped);
  // Output names follow the picture number, not the frame: picture 4 still writes intro4.png
  // although it painted frame 3.
  EXPECT_EQ(std::filesystem::path(rig.surroundings.reports[4].output_name).filename(), "intro4.png");
  EXPECT_EQ(outcome.skipped_count, 1);
  ASSERT_GE(rig.surroundings.shown.size(), 1u);
  EXPECT_EQ(rig.surroundings.shown[0].mode, SureMode::Overwrite);
  EXPECT_EQ(rig.surroundings.shown[0].text, "intro3.png\ralready exist,overwrite currently file?");
  EXPECT_TRUE(outcome.completion_asked);
}

TEST(RunOverwrite, NoToEveryQuestionWritesNothingAndAsksNoCompletion) {
  RunRig rig("overwrite_all_no");
  rig.main.end = 3;
  for (const char* name : {"intro0.png", "intro1.png", "intro2.png"}) WriteText(rig.dir.path(name), "keep");
  RunOutcome outcome = rig.Run();  // no scripted answers: every question reads as No
  // Three files exist, so there are three overwrite questions; with every picture skipped nothing
  // is painted and no completion question follows.
  EXPECT_EQ(rig.surroundings.questions(SureMode::Overwrite), 3);
  EXPECT_EQ(rig.surroundings.questions(SureMode::Question), 0);
  EXPECT_FALSE(outcome.completion_asked);
  EXPECT_TRUE(rig.player.painted.empty());
  for (const char* name : {"intro0.png", "intro1.png", "intro2.png"})
    EXPECT_EQ(ReadText(rig.dir.path(name)), "keep");
}

TEST(RunOverwrite, YesAllSilencesTheRestOfTheRunOnly) {
  RunRig rig("overwrite_yes_all");
  rig.main.end = 3;
  for (const char* name : {"intro0.png", "intro1.png", "intro2.png"}) WriteText(rig.dir.path(name), "old");
  rig.surroundings.answers = {run_fakes::kYesAll};
  rig.Run();
  // Yes-all answers the first question, and no further overwrite question is shown for intro1.png
  // or intro2.png.
  EXPECT_EQ(rig.surroundings.questions(SureMode::Overwrite), 1);
  for (const char* name : {"intro0.png", "intro1.png", "intro2.png"})
    EXPECT_NE(ReadText(rig.dir.path(name)), "old");

  // A new run asks again.
  rig.surroundings.shown.clear();
  rig.surroundings.answers = {run_fakes::kOk, run_fakes::kOk, run_fakes::kOk};
  // The fake player keeps its frame between runs, so it is rewound here to paint frames 0 to 2
  // again.
  rig.player.current = 0;
  rig.Run();
  // Ok covers only the file it answers, so each of the three existing files is asked about again.
  EXPECT_EQ(rig.surroundings.questions(SureMode::Overwrite), 3);
}

TEST(RunOverwrite, CancelEndsAStillSeries) {
  RunRig rig("overwrite_cancel");
  rig.main.end = 4;
  WriteText(rig.dir.path("intro1.png"), "keep");
  rig.surroundings.answers = {run_fakes::kCancel};
  RunOutcome outcome = rig.Run();
  EXPECT_EQ(outcome.end, RunEnd::kOverwriteCancelled);
  // The run stops at picture 1, the one whose question was cancelled, and no picture after it is
  // written.
  EXPECT_EQ(outcome.loop_position, 1);
  EXPECT_EQ(rig.dir.files(), (std::vector<std::string>{"intro0.png", "intro1.png"}));
  EXPECT_TRUE(outcome.completion_asked);  // picture 0 was made
}

TEST(RunOverwrite, LongNamesAreShortenedWithTheWholeNameAsHint) {
  RunRig rig("overwrite_hint");
  rig.main.movie_path = rig.dir.path("a_movie_with_a_rather_long_name_indeed.swf");
  rig.main.end = 1;
  rig.dialog.format = kFormatJpeg;
  std::string name = "a_movie_with_a_rather_long_name_indeed0.jpg";  // 43 characters
  WriteText(rig.dir.path(name), "old");
  rig.Run();
  ASSERT_GE(rig.surroundings.shown.size(), 1u);
  // 43 characters are cut to the first 40 followed by three dots, while the hint carries the whole
  // name.
  EXPECT_EQ(rig.surroundings.shown[0].text,
            name.substr(0, 40) + "...\ralready exist,overwrite currently file?");
  EXPECT_EQ(rig.surroundings.shown[0].hint, name);
}

TEST(RunOverwrite, AnimatedGifAsksOnceAndCancelWritesNothing) {
  RunRig rig("overwrite_gif");
  rig.main.end = 3;
  rig.dialog.format = kFormatAnimatedGif;
  WriteText(rig.dir.path("intro.gif"), "keep");
  rig.surroundings.answers = {run_fakes::kCancel};
  RunOutcome outcome = rig.Run();
  EXPECT_EQ(outcome.end, RunEnd::kOverwriteCancelled);
  EXPECT_EQ(ReadText(rig.dir.path("intro.gif")), "keep");
  // Only the overwrite question for the single intro.gif is shown; there is no completion question
  // because nothing was written.
  EXPECT_EQ(rig.surroundings.shown.size(), 1u);  // no completion question
  EXPECT_FALSE(outcome.completion_asked);

  rig.surroundings.shown.clear();
  rig.surroundings.answers = {run_fakes::kOk};
  outcome = rig.Run();
  EXPECT_EQ(rig.surroundings.questions(SureMode::Overwrite), 1);  // Ok holds for the whole GIF run
  EXPECT_NE(ReadText(rig.dir.path("intro.gif")), "keep");
  EXPECT_EQ(outcome.written_files, (std::vector<std::string>{rig.dir.path("intro.gif")}));
}

}  // namespace
}  // namespace gleam::convert

/*
 * Checks the naming and overwrite rules of output_naming by example. BuildOutputName turns a movie
 * path, a format index and a picture count into each picture's file name; OutputExtension gives
 * each format index its extension; MakeOverwriteQuestion builds the prompt shown for an existing
 * file; and ConfirmOverwrite asks that prompt through a caller-supplied function and turns the
 * answer into a verdict, sharing a yes-to-all flag across calls of one run. The cases show that
 * numbered names are zero-padded to the digit count of the picture count, while animated GIF,
 * video and animated PNG use one name for all pictures.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "converter/convert/output_naming.h"

namespace gleam::convert {
namespace {

// Sets only path, format and count; every other field keeps its default, under which the cases
// expect names beside the movie.
OutputNaming MovieFolderNaming(std::string path, int format_index, std::int64_t picture_count) {
  OutputNaming naming;
  naming.path = std::move(path);
  naming.format_index = format_index;
  naming.picture_count = picture_count;
  return naming;
}

// `names` pairs picture numbers with the exact full path expected for each.
struct NameCase {
  std::string label;
  OutputNaming naming;
  std::vector<std::pair<std::int64_t, std::string>> names;  // picture number, name
};

class BuildOutputNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(BuildOutputNameTest, NamesEveryPictureAsStated) {
  const NameCase& c = GetParam();
  for (const auto& [picture, expected] : c.names) {
    EXPECT_EQ(BuildOutputName(c.naming, picture), expected) << "picture " << picture;
  }
}

// Same movie, PNG, 9 pictures (one digit), but written to `folder`; the cases show a missing slash
// added and an empty folder giving a bare name.
OutputNaming ChosenFolder(std::string folder) {
  OutputNaming naming = MovieFolderNaming("/clips/intro.swf", 7, 9);
  naming.destination = Destination::kChosenFolder;
  naming.chosen_folder = std::move(folder);
  return naming;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, BuildOutputNameTest,
    ::testing::Values(
        NameCase{"Jpeg120",
                 MovieFolderNaming("/clips/intro.swf", 2, 120),
                 {{0, "/clips/intro000.jpg"}, {1, "/clips/intro001.jpg"}, {119, "/clips/intro119.jpg"}}},
        NameCase{"Png9",
                 MovieFolderNaming("/clips/intro.swf", 7, 9),
                 {{0, "/clips/intro0.png"}, {8, "/clips/intro8.png"}}},
        NameCase{"Png10",
                 MovieFolderNaming("/clips/intro.swf", 7, 10),
                 {{0, "/clips/intro00.png"}, {9, "/clips/intro09.png"}}},
        NameCase{"AnimatedGifOneNameForAll",
                 MovieFolderNaming("/clips/intro.swf", 0, 50),
                 {{0, "/clips/intro.gif"}, {49, "/clips/intro.gif"}}},
        NameCase{"StillGifNumbered", MovieFolderNaming("/clips/intro.swf", 1, 3), {{2, "/clips/intro2.gif"}}},
        NameCase{
            "TwoDotsKeepAllButTheLastPart",
            MovieFolderNaming("/clips/intro.part2.swf", 3, 3),
            {{0, "/clips/intro.part20.bmp"}, {1, "/clips/intro.part21.bmp"}, {2, "/clips/intro.part22.bmp"}}},
        NameCase{"Pictures999",
                 MovieFolderNaming("/clips/intro.swf", 4, 999),
                 {{0, "/clips/intro000.tga"}, {998, "/clips/intro998.tga"}}},
        NameCase{"Pictures1000",
                 MovieFolderNaming("/clips/intro.swf", 5, 1000),
                 {{0, "/clips/intro0000.tif"}, {999, "/clips/intro0999.tif"}}},
        NameCase{"EmptyBaseName", MovieFolderNaming("/clips/.swf", 6, 12), {{3, "/clips/03.pcx"}}},
        NameCase{"NoFullStopKeepsTheWholeName",
                 MovieFolderNaming("/clips/intro", 8, 2),
                 {{1, "/clips/intro1.ico"}}},
        NameCase{"FullStopInAFolderNameOnly",
                 MovieFolderNaming("/my.clips/intro", 7, 2),
                 {{0, "/my.clips/intro0.png"}}},
        NameCase{"BareFileNameHasNoFolder", MovieFolderNaming("intro.swf", 7, 2), {{0, "intro0.png"}}},
        NameCase{"ChosenFolderGetsItsSlash", ChosenFolder("/frames"), {{0, "/frames/intro0.png"}}},
        NameCase{"ChosenFolderKeepsItsSlash", ChosenFolder("/frames/"), {{0, "/frames/intro0.png"}}},
        NameCase{"EmptyChosenFolderStaysEmpty", ChosenFolder(""), {{0, "intro0.png"}}},
        NameCase{"VideoOneNameForAll",
                 MovieFolderNaming("/clips/intro.swf", 9, 20),
                 {{0, "/clips/intro.mp4"}, {19, "/clips/intro.mp4"}}},
        NameCase{"AnimatedPngOneNameForAll",
                 MovieFolderNaming("/clips/intro.swf", 11, 20),
                 {{0, "/clips/intro.png"}, {19, "/clips/intro.png"}}}),
    [](const auto& info) { return info.param.label; });

// Index 1 (still GIF) shares "gif" with 0, and index 11 (animated PNG) shares "png" with 7;
// anything outside 0 to 12 throws std::out_of_range.
TEST(OutputExtension, NamesEachFormatIndexAndRejectsOthers) {
  const std::vector<std::string> words = {"gif", "gif", "jpg", "bmp", "tga", "tif", "pcx",
                                          "png", "ico", "mp4", "webm", "png", "webp"};
  for (int index = 0; index < 13; ++index) EXPECT_EQ(OutputExtension(index), words[index]);
  EXPECT_THROW(OutputExtension(13), std::out_of_range);
  EXPECT_THROW(OutputExtension(-1), std::out_of_range);
}

struct QuestionCase {
  std::string label;
  std::string output_name;
  std::string shown;
  std::string hint;
};

class OverwriteQuestionTest : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(OverwriteQuestionTest, ShowsAtMost40CharactersOfTheFileName) {
  const QuestionCase& c = GetParam();
  const OverwriteQuestion question = MakeOverwriteQuestion(c.output_name);
  // The shown name is the file name without its folder, then a carriage return and the fixed text.
  EXPECT_EQ(question.message, c.shown + "\ralready exist,overwrite currently file?");
  // The hint holds the full file name only when the shown name was cut; otherwise it is empty.
  EXPECT_EQ(question.hint, c.hint);
}

// 26 letters, 10 digits and ".png" make exactly 40, the longest name shown whole.
const std::string k40 = "abcdefghijklmnopqrstuvwxyz0123456789.png";  // 40 characters
// One more digit makes 41, so the shown name is the first 40 characters plus "...".
const std::string k41 = "abcdefghijklmnopqrstuvwxyz01234567890.png";
// 41 characters, 3 of them two bytes long in UTF-8.
const std::string k41Utf8 =
    "\xc3\xa9\xc3\xa9\xc3\xa9"
    "defghijklmnopqrstuvwxyz01234567890.png";

// In the UTF-8 case 40 characters take 43 bytes, because the three leading characters take two
// bytes each, hence substr(0, 43).
INSTANTIATE_TEST_SUITE_P(
    ShownNameRule, OverwriteQuestionTest,
    ::testing::Values(QuestionCase{"ShortName", "/clips/intro000.jpg", "intro000.jpg", ""},
                      QuestionCase{"Exactly40", "/clips/" + k40, k40, ""},
                      QuestionCase{"Of41", "/clips/" + k41, k41.substr(0, 40) + "...", k41},
                      QuestionCase{"Of41CountsCharactersNotBytes", "/x/" + k41Utf8,
                                   k41Utf8.substr(0, 43) + "...", k41Utf8}),
    [](const auto& info) { return info.param.label; });

class ConfirmOverwriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random seed and test name give each test its own folder, so repeated or parallel runs
    // don't share intro0.png.
    folder_ = std::filesystem::temp_directory_path() /
              ("gleam_naming_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    existing_ = (folder_ / "intro0.png").string();
    std::ofstream(existing_) << "old";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Answers with `answer` and records how often it was asked.
  std::function<SureAnswer(const OverwriteQuestion&)> Answer(SureAnswer answer) {
    // Captures `this`, so the returned function must not outlive the fixture.
    return [this, answer](const OverwriteQuestion& question) {
      ++asked_;
      last_message_ = question.message;
      return answer;
    };
  }

  std::filesystem::path folder_;
  std::string existing_;
  int asked_ = 0;
  std::string last_message_;
};

TEST_F(ConfirmOverwriteTest, AMissingFileIsWrittenWithoutAQuestion) {
  bool yes_to_all = false;
  // A missing file needs no question: kWrite with the asker never called.
  EXPECT_EQ(ConfirmOverwrite((folder_ / "intro1.png").string(), 7, yes_to_all, Answer(SureAnswer::kNo)),
            OverwriteVerdict::kWrite);
  EXPECT_EQ(asked_, 0);
}

TEST_F(ConfirmOverwriteTest, EachAnswerDecidesThePicture) {
  struct Case {
    SureAnswer answer;
    int format_index;
    OverwriteVerdict verdict;
    bool yes_to_all_after;
  };
  // kOk sets yes-to-all only for the single-file formats 0, 9 and 12, where one answer covers the
  // whole output; kYesAll sets it for any format; kNo gives kSkip and kCancel gives kCancelRun,
  // leaving the flag false.
  const Case cases[] = {
      {SureAnswer::kOk, 7, OverwriteVerdict::kWrite, false},
      {SureAnswer::kOk, 0, OverwriteVerdict::kWrite, true},  // one name for the whole animated GIF
      {SureAnswer::kOk, 9, OverwriteVerdict::kWrite, true},  // and for a video
      {SureAnswer::kOk, 12, OverwriteVerdict::kWrite, true},  // and for an animated WebP
      {SureAnswer::kYesAll, 7, OverwriteVerdict::kWrite, true},
      {SureAnswer::kNo, 7, OverwriteVerdict::kSkip, false},
      {SureAnswer::kNo, 0, OverwriteVerdict::kSkip, false},
      {SureAnswer::kCancel, 7, OverwriteVerdict::kCancelRun, false},
      {SureAnswer::kCancel, 0, OverwriteVerdict::kCancelRun, false},
  };
  for (const Case& c : cases) {
    bool yes_to_all = false;
    asked_ = 0;
    EXPECT_EQ(ConfirmOverwrite(existing_, c.format_index, yes_to_all, Answer(c.answer)), c.verdict);
    EXPECT_EQ(yes_to_all, c.yes_to_all_after);
    EXPECT_EQ(asked_, 1);
    // The question shows only the file name, not the folder.
    EXPECT_EQ(last_message_, "intro0.png\ralready exist,overwrite currently file?");
  }
}

TEST_F(ConfirmOverwriteTest, YesAllSilencesTheRestOfTheRun) {
  bool yes_to_all = false;
  EXPECT_EQ(ConfirmOverwrite(existing_, 7, yes_to_all, Answer(SureAnswer::kYesAll)),
            OverwriteVerdict::kWrite);
  // With the flag set, the file is written without asking, so the kCancel answer is never seen and
  // `asked_` stays 1.
  EXPECT_EQ(ConfirmOverwrite(existing_, 7, yes_to_all, Answer(SureAnswer::kCancel)),
            OverwriteVerdict::kWrite);
  EXPECT_EQ(asked_, 1);
  yes_to_all = false;  // a new run clears the flag and asks again
  EXPECT_EQ(ConfirmOverwrite(existing_, 7, yes_to_all, Answer(SureAnswer::kNo)), OverwriteVerdict::kSkip);
  EXPECT_EQ(asked_, 2);
}

}  // namespace
}  // namespace gleam::convert

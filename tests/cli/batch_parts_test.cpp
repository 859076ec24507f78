// The batch command's parts that need no movie: shards, the movie list and its output
// folders, and the results file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "cli/batch_movies.h"
#include "cli/batch_results.h"
#include "cli/batch_shard.h"
#include "cli/cli_error.h"
#include "cli/json_reading.h"

namespace gleam::cli {
namespace {

namespace fs = std::filesystem;

// A folder under the system temp directory, with leftovers from an earlier run cleared on creation
// and everything removed when it goes; the name keeps tests apart.
class TempFolder {
 public:
  explicit TempFolder(const std::string& name)
      : root_(fs::temp_directory_path() / ("gleamcast_batch_" + name)) {
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~TempFolder() { fs::remove_all(root_); }
  fs::path operator/(const std::string& part) const { return root_ / part; }
  // Creates any missing parent folders, so nested relative paths need no setup.
  void Write(const std::string& relative, const std::string& text) const {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << text;
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

TEST(BatchShard, FromTheOptionOrTheJobEngines) {
  // index -1 marks a case that ChooseBatchShard must refuse with UsageError; shards is then
  // unused.
  struct Case {
    const char* what;
    std::optional<std::string> option;
    std::optional<long long> count;
    std::map<std::string, std::string> environment;
    long long index;  // -1: a usage error
    long long shards;
  };
  // The precedence these cases pin down: --shard first, then Slurm's array variables, then a
  // Kubernetes index or a GNU parallel sequence, which count only next to --shard-count. With
  // nothing set, the whole list is shard 0 of 1. Slurm ids become (ID − MIN) / STEP with MIN 0 and
  // STEP 1 when unset: 14, MIN 10, STEP 2 gives shard 2, while 3 with STEP 2 falls between steps
  // and is refused.
  const std::vector<Case> cases = {
      {"nothing: the whole list", {}, {}, {}, 0, 1},
      {"--shard", "2/5", {}, {}, 2, 5},
      {"--shard wins over Slurm",
       "1/3",
       {},
       {{"SLURM_ARRAY_TASK_ID", "2"}, {"SLURM_ARRAY_TASK_COUNT", "4"}},
       1,
       3},
      {"--shard past the end", "5/5", {}, {}, -1, 0},
      {"--shard without a count", "2", {}, {}, -1, 0},
      {"--shard not a number", "a/4", {}, {}, -1, 0},
      {"--shard of none", "0/0", {}, {}, -1, 0},
      {"--shard and --shard-count", "0/4", 4, {}, -1, 0},
      {"Slurm from 0", {}, {}, {{"SLURM_ARRAY_TASK_ID", "3"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}, 3, 4},
      {"Slurm from 1",
       {},
       {},
       {{"SLURM_ARRAY_TASK_ID", "1"}, {"SLURM_ARRAY_TASK_COUNT", "4"}, {"SLURM_ARRAY_TASK_MIN", "1"}},
       0,
       4},
      {"Slurm by steps of 2",
       {},
       {},
       {{"SLURM_ARRAY_TASK_ID", "14"},
        {"SLURM_ARRAY_TASK_COUNT", "4"},
        {"SLURM_ARRAY_TASK_MIN", "10"},
        {"SLURM_ARRAY_TASK_STEP", "2"}},
       2,
       4},
      {"Slurm id off its steps",
       {},
       {},
       {{"SLURM_ARRAY_TASK_ID", "3"}, {"SLURM_ARRAY_TASK_COUNT", "4"}, {"SLURM_ARRAY_TASK_STEP", "2"}},
       -1,
       0},
      {"Slurm without a count", {}, {}, {{"SLURM_ARRAY_TASK_ID", "0"}}, -1, 0},
      {"Slurm with --shard-count", {}, 8, {{"SLURM_ARRAY_TASK_ID", "5"}}, 5, 8},
      {"Kubernetes index", {}, 3, {{"JOB_COMPLETION_INDEX", "2"}}, 2, 3},
      {"Kubernetes index past the count", {}, 3, {{"JOB_COMPLETION_INDEX", "3"}}, -1, 0},
      {"Kubernetes index alone is not a shard", {}, {}, {{"JOB_COMPLETION_INDEX", "2"}}, 0, 1},
      {"GNU parallel counts from 1", {}, 4, {{"PARALLEL_SEQ", "4"}, {"PARALLEL_JOBSLOT", "1"}}, 3, 4},
      {"GNU parallel's own jobs are no shards", {}, {}, {{"PARALLEL_SEQ", "7"}}, 0, 1},
      {"a count with no index", {}, 4, {}, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The lookup reads only the case's map, so variables of the test process never reach the
    // choice.
    auto environment = [&](const std::string& name) -> std::optional<std::string> {
      auto found = c.environment.find(name);
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    if (c.index < 0) {
      EXPECT_THROW(ChooseBatchShard(c.option, c.count, environment), UsageError);
      continue;
    }
    const BatchShard shard = ChooseBatchShard(c.option, c.count, environment);
    EXPECT_EQ(shard.index, c.index);
    EXPECT_EQ(shard.count, c.shards);
  }
}

TEST(BatchShard, ShardsCoverTheListOnceEach) {
  // 23 items in 4 shards, so every index must land in exactly one shard.
  std::vector<int> all(23);
  for (int i = 0; i < 23; ++i) all[i] = i;
  std::vector<int> seen(23, 0);
  for (long long k = 0; k < 4; ++k)
    for (int item : TakeShard(all, {k, 4, "--shard"})) ++seen[item];
  EXPECT_EQ(seen, std::vector<int>(23, 1));
  // A shard takes every 4th item from its index, so the sizes are 6, 6, 6 and 5 and differ by at
  // most one.
  EXPECT_EQ(TakeShard(all, {1, 4, ""}), (std::vector<int>{1, 5, 9, 13, 17, 21}));
}

// Only files ending in .swf, in any letter case, are taken from all subfolders: notes.txt,
// clip.swf.bak and the folder named empty.swf are left out. Results are sorted by path, and each
// output folder is the path relative to the searched folder, so the two clip.swf files stay apart.
TEST(BatchMovies, FolderSearchedSortedAndSameNamesKeptApart) {
  TempFolder folder("movies_folder");
  for (const char* name : {"b/clip.swf", "a/clip.swf", "a/deep/er/INTRO.SWF", "notes.txt", "a/clip.swf.bak"})
    folder.Write(std::string("in/") + name, "x");
  fs::create_directories(folder / "in/empty.swf");  // a folder, not a movie

  // The trailing slash on the folder must not change the relative names.
  const std::vector<BatchMovie> movies = ReadBatchMovies((folder / "in").string() + "/");
  ASSERT_EQ(movies.size(), 3u);
  EXPECT_EQ(movies[0].path, (folder / "in/a/clip.swf").string());
  EXPECT_EQ(movies[0].output_folder, "a/clip.swf");
  EXPECT_EQ(movies[1].output_folder, "a/deep/er/INTRO.SWF");
  EXPECT_EQ(movies[2].output_folder, "b/clip.swf");
}

TEST(BatchMovies, ListLinesAreTakenAsTheyStand) {
  TempFolder folder("movies_list");
  const std::string outside = (folder / "elsewhere/far.swf").string();
  // Every line is a path: spaces, dashes and quotes belong to it; blank lines are skipped;
  // a movie listed twice is converted once.
  folder.Write("lists/list.txt",
               "-dash.swf\n\nwith space.swf\n./with space.swf\n$(touch x).swf\n../elsewhere/far.swf\n" +
                   outside + "\nbatch-results.jsonl\n");
  // Relative lines are resolved against the list's own folder, not the working directory.
  const std::vector<BatchMovie> movies = ReadBatchMovies((folder / "lists/list.txt").string());
  std::map<std::string, std::string> folders;
  for (const BatchMovie& movie : movies) folders[movie.path] = movie.output_folder;
  const fs::path lists = folder / "lists";
  // Seven non-blank lines, with ./with space.swf repeating with space.swf and ../elsewhere/far.swf
  // naming the same file as the absolute line, leave five movies.
  EXPECT_EQ(folders.size(), 5u);
  EXPECT_EQ(folders[(lists / "-dash.swf").string()], "-dash.swf");
  EXPECT_EQ(folders[(lists / "with space.swf").string()], "with space.swf");
  EXPECT_EQ(folders[(lists / "$(touch x).swf").string()], "$(touch x).swf");
  // A movie outside the list's folder gets _outside followed by its absolute path, which turns the
  // folder into a relative name again.
  EXPECT_EQ(folders[outside], "_outside" + outside);
  // The results files' names stay the batch's own.
  EXPECT_EQ(folders[(lists / "batch-results.jsonl").string()],
            "_outside" + (lists / "batch-results.jsonl").string());
  // No output folder may be absolute.
  for (const BatchMovie& movie : movies)
    EXPECT_FALSE(fs::path(movie.output_folder).is_absolute()) << movie.path;
}

TEST(BatchMovies, NulSeparatedListsAndClashingFolders) {
  TempFolder folder("movies_nul");
  const std::string outside = (folder / "far.swf").string();
  // A real folder named like the one for movies from elsewhere: the later one gets "~2".
  const std::string clash = "_outside" + outside;
  // NUL separates the entries, so the newline belongs to the first name.
  folder.Write("lists/list", std::string("new\nline.swf") + '\0' + outside + '\0' + clash + '\0');
  const std::vector<BatchMovie> movies = ReadBatchMovies((folder / "lists/list").string());
  ASSERT_EQ(movies.size(), 3u);
  std::map<std::string, std::string> folders;
  for (const BatchMovie& movie : movies) folders[movie.path] = movie.output_folder;
  EXPECT_EQ(folders[(folder / "lists/new\nline.swf").string()], "new\nline.swf");
  // Sorted by path, the movie from elsewhere comes first and keeps the plain name.
  EXPECT_EQ(folders[outside], clash);
  EXPECT_EQ(folders[(folder / "lists" / clash).string()], clash + "~2");
}

TEST(BatchMovies, MissingListIsAClearError) {
  // A missing list throws CliError rather than giving an empty batch.
  EXPECT_THROW(ReadBatchMovies("/nonexistent/gleamcast/list.txt"), CliError);
}

TEST(BatchResults, LinesReadBackWholeAndCutLinesAreLeftOut) {
  TempFolder folder("results");
  MovieResult result;
  // The path holds quotes, a newline, a backslash, a control character and a non-ASCII letter, all
  // of which must come back from JSON unchanged.
  result.path = "/movies/odd \"name\"\n\\ \x01 é.swf";
  result.output_folder = "odd";
  result.status = "failed";
  result.pictures = 12;
  result.bytes = 3456;
  result.seconds = 1.25;
  result.error = "the movie is cut short: 10 of 20 bytes";
  result.outputs = {"a.gif", "b \"c\".png"};
  result.finished = "2026-12-17T01:02:03.456Z";
  const fs::path file = folder / "batch-results.jsonl";
  {
    // Each appender sits in its own scope so the file is closed before the raw write below.
    ResultsAppender appender(file);
    // The run line's shard 1 of 4 and its 40 listed movies are read back below.
    appender.Append(RunStartLine({1, 4, 10, 40, "2026-12-17T01:00:00.000Z"}));
    appender.Append(ResultLine(result));
  }
  std::ofstream(file, std::ios::app) << "{\"path\":\"/movies/cut";  // killed while writing
  {
    ResultsAppender appender(file);  // the cut line gets its own end first
    result.status = "ok";
    appender.Append(ResultLine(result));
  }
  // The cut line is left out, so two movie lines remain, and the run line is kept apart from them.
  const ResultsFileContents contents = ReadResultsFile(file);
  ASSERT_EQ(contents.runs.size(), 1u);
  EXPECT_EQ(contents.runs[0].shard, 1);
  EXPECT_EQ(contents.runs[0].shards, 4);
  EXPECT_EQ(contents.runs[0].listed, 40);
  ASSERT_EQ(contents.movies.size(), 2u);
  const MovieResult& back = contents.movies[0];
  EXPECT_EQ(back.path, result.path);
  EXPECT_EQ(back.status, "failed");
  EXPECT_EQ(back.pictures, 12);
  EXPECT_EQ(back.bytes, 3456);
  EXPECT_DOUBLE_EQ(back.seconds, 1.25);
  EXPECT_EQ(back.error, result.error);
  EXPECT_EQ(back.outputs, result.outputs);
  EXPECT_EQ(back.finished, result.finished);
  EXPECT_EQ(contents.movies[1].status, "ok");
  // LatestResults keeps the last line for each path, so the later ok replaces the earlier failed.
  EXPECT_EQ(LatestResults(folder.root()).at(result.path).status, "ok");
}

// ok and skipped count as done only while every listed output exists and their sizes add up to
// bytes (4 + 2 = 6); a failed status, a shortened two.png (4 + 1), a missing file, or an ok with
// no outputs at all do not.
TEST(BatchResults, DoneOnlyWhileEveryOutputIsThereWhole) {
  TempFolder folder("outputs");
  folder.Write("m.swf/one.png", "1234");
  folder.Write("m.swf/two.png", "56");
  MovieResult result;
  result.status = "ok";
  result.output_folder = "m.swf";
  result.outputs = {"one.png", "two.png"};
  result.bytes = 6;
  EXPECT_TRUE(OutputsStillThere(result, folder.root()));
  result.status = "skipped";
  EXPECT_TRUE(OutputsStillThere(result, folder.root()));
  result.status = "failed";
  EXPECT_FALSE(OutputsStillThere(result, folder.root()));
  result.status = "ok";
  folder.Write("m.swf/two.png", "5");  // cut short since
  EXPECT_FALSE(OutputsStillThere(result, folder.root()));
  fs::remove(folder / "m.swf/two.png");
  EXPECT_FALSE(OutputsStillThere(result, folder.root()));
  result.outputs.clear();
  result.bytes = 0;
  EXPECT_FALSE(OutputsStillThere(result, folder.root()));
}

TEST(BatchResults, TimesReadBack) {
  const std::string now = UtcNow();
  // 24 characters is the shape YYYY-MM-DDThh:mm:ss.mmmZ.
  EXPECT_EQ(now.size(), 24u) << now;
  EXPECT_NEAR(UtcSeconds(now), static_cast<double>(std::time(nullptr)), 2.0);
  // One day after the epoch plus 1.5 s: 86400 + 1.5.
  EXPECT_DOUBLE_EQ(UtcSeconds("1970-01-02T00:00:01.500Z"), 86401.5);
  // Text that cannot be read gives 0 rather than throwing.
  EXPECT_EQ(UtcSeconds("yesterday"), 0);
}

TEST(JsonReading, FlatObjectsOnly) {
  struct Case {
    const char* line;
    bool parses;
  };
  // Values may be strings, numbers, true, false, null and arrays of strings; nested objects,
  // arrays of numbers, bad escapes, lone surrogates, raw newlines, trailing text and anything but
  // one object are refused.
  const std::vector<Case> cases = {
      {R"({})", true},
      {R"( {"a" : "x\u00e9\ud83d\ude00" , "b":-1.5e3,"c":["p","q"],"d":true,"e":null,"f":[]} )", true},
      {R"({"a":"x")", false},
      {R"({"a":"x"} trailing)", false},
      {R"({"a":{"nested":1}})", false},
      {R"({"a":[1,2]})", false},
      {R"({"a":"bad \q escape"})", false},
      {R"({"a":"lone \udc00"})", false},
      {"{\"a\":\"raw\nnewline\"}", false},
      {R"({"a":})", false},
      {R"(["a"])", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFlatJsonObject(c.line).has_value(), c.parses) << c.line;
  auto object = ParseFlatJsonObject(R"({"a":"x\u00e9\ud83d\ude00","b":-1.5e3,"c":["p","q"]})");
  ASSERT_TRUE(object);
  EXPECT_EQ(JsonText(*object, "a"), "x\xC3\xA9\xF0\x9F\x98\x80");
  // -1.5e3 reads as -1500.
  EXPECT_EQ(JsonNumber(*object, "b"), -1500);
  EXPECT_EQ(object->at("c").strings, (std::vector<std::string>{"p", "q"}));
  // Asking for a number from a text field gives no value, as a missing key does.
  EXPECT_FALSE(JsonNumber(*object, "a"));
  EXPECT_FALSE(JsonText(*object, "missing"));
}

}  // namespace
}  // namespace gleam::cli

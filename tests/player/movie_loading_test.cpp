// Movies loading other movies and variables from beside them: levels, clips, the
// MovieClipLoader's events, errors for files that are missing or outside the movie's folder,
// and movies that load themselves without end. Every movie is written into a fresh folder.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/player/action_calls.h"
#include "tests/player/player_fixtures.h"
#include "tests/support/action_assembler.h"

namespace gleam::player::testing {
namespace {

namespace fs = std::filesystem;
using test_support::ActionAssembler;
using test_support::Op;
using test_support::PushValue;

// A movie of `frames` frames whose first frame runs `script`; later frames are empty.
test_support::Bytes MovieOf(const ActionAssembler& script, int version = 8, int frames = 1) {
  // Raw tag 12 carries the script's bytes in the first frame; the remaining frames are bare
  // ShowFrame.
  SwfWriter writer(100, 100, 24.0, version);
  writer.RawTag(12, script.Build()).ShowFrame();
  for (int f = 1; f < frames; ++f) writer.ShowFrame();
  return writer.Build();
}

class MovieFolder {
 public:
  MovieFolder() {
    // The process id and this counter keep folders apart between test processes and between
    // folders made in one process.
    static int count = 0;
    folder_ = fs::temp_directory_path() /
              ("gleamcast_loading_" + std::to_string(::getpid()) + "_" + std::to_string(++count));
    // Creating inner also creates the folder itself and gives tests a subfolder for relative URLs.
    fs::create_directories(folder_ / "inner");
  }
  ~MovieFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code error;
    fs::remove_all(folder_, error);
  }
  void Write(const std::string& name, const test_support::Bytes& bytes) const {
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the next line runs.
    std::ofstream(folder_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void WriteText(const std::string& name, const std::string& text) const {
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }
  // Plays main.swf for `frames` frames and returns its trace lines.
  std::vector<std::string> Play(int frames) const {
    std::vector<std::string> lines;
    ScriptEnvironment environment;
    environment.trace = [&lines](std::string_view line) { lines.emplace_back(line); };
    MoviePlayer player;
    player.SetScriptEnvironment(environment);
    // Loading runs frame one, so Play(n) ticks n - 1 times to run n frames.
    player.Load((folder_ / "main.swf").string());
    for (int i = 1; i < frames; ++i) player.Tick();
    return lines;
  }
  const fs::path& path() const { return folder_; }

 private:
  fs::path folder_;
};

// A function `name` whose body traces `text` followed by its first argument.
ActionAssembler& TracingFunction(ActionAssembler& a, const std::string& name, const std::string& text) {
  ActionAssembler body;
  // Traces text joined with the argument a; the expected lines show the loader passes the target
  // clip first.
  body.Push({text}).Push({"a"}).Do(Op::kGetVariable).Do(Op::kAdd2).Do(Op::kTrace);
  return a.DefineFunction(name, {"a"}, body);
}

// l = new MovieClipLoader() with handlers tracing every event, then l.loadClip(url, target).
ActionAssembler LoaderScript(const std::string& url, PushValue target) {
  ActionAssembler a;
  // new MovieClipLoader() with zero arguments, stored in l.
  a.Push({"l", 0, "MovieClipLoader"}).Do(Op::kNewObject).Do(Op::kSetVariable);
  for (const char* event : {"onLoadStart", "onLoadProgress", "onLoadComplete", "onLoadInit", "onLoadError"}) {
    a.Push({"l"}).Do(Op::kGetVariable).Push({event});
    // An empty name leaves the function on the stack as a value, and SetMember stores it as
    // l[event] with l and the event name beneath it.
    TracingFunction(a, "", std::string(event) + " ").Do(Op::kSetMember);
  }
  // loadClip's result is traced: true when the load is accepted, false when it is refused at once.
  Call(a, "l", "loadClip", {url, target}).Do(Op::kTrace);
  return a;
}

TEST(MovieLoading, LevelsLoadAtTheEndOfTheFrameAndRunTheirOwnScripts) {
  MovieFolder folder;
  ActionAssembler child;
  child.Push({"this"}).Do(Op::kGetVariable).Do(Op::kTrace);
  child.TraceVariable("_root").TraceVariable("_url");
  Call(child, "this", "getSWFVersion").Do(Op::kTrace);
  folder.Write("child.swf", MovieOf(child, 6));
  ActionAssembler main;
  // The load into _level1 is not done when this frame traces it, so the first line is undefined.
  main.GetUrl("child.swf", "_level1").TraceVariable("_level1");
  folder.Write("main.swf", MovieOf(main));
  // The single Tick runs the child's frame as _level1: this and _root are both _level1, _url is a
  // file URL ending in /child.swf, and the version is the 6 it was written with.
  const std::vector<std::string> lines = folder.Play(2);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "undefined");
  EXPECT_EQ(lines[1], "_level1");
  EXPECT_EQ(lines[2], "_level1");
  EXPECT_EQ(lines[3].substr(0, 8), "file:///");
  EXPECT_EQ(lines[3].substr(lines[3].size() - 10), "/child.swf");
  EXPECT_EQ(lines[4], "6");
}

TEST(MovieLoading, LoaderReportsEachStepAroundTheFirstFrame) {
  MovieFolder folder;
  // The child's frame runs in the clip, whose variables went with its old content.
  ActionAssembler child;
  child.Push({"child "}).Push({"note"}).Do(Op::kGetVariable).Do(Op::kAdd2).Do(Op::kTrace);
  folder.Write("inner/child.swf", MovieOf(child));
  ActionAssembler main;
  Call(main, "_root", "createEmptyMovieClip", {"holder", 1}).Do(Op::kPop);
  main.SetVariable("holder.note", "kept");
  const ActionAssembler loads = LoaderScript("inner/child.swf", "holder");
  // The loader's actions are spliced into main's so they run after holder is made and note is set.
  main.RawBytes(loads.Records());
  folder.Write("main.swf", MovieOf(main));
  // Start, progress and complete come in that order, then the child's first frame, then
  // onLoadInit.
  EXPECT_EQ(folder.Play(2),
            (std::vector<std::string>{"true", "onLoadStart _level0.holder", "onLoadProgress _level0.holder",
                                      "onLoadComplete _level0.holder", "child undefined",
                                      "onLoadInit _level0.holder"}));
}

TEST(MovieLoading, QueryVariablesAndLockedRootsInLoadedClips) {
  MovieFolder folder;
  // The child traces what its URL's query gave it, and _root as its own code sees it.
  ActionAssembler child;
  child.TraceVariable("greeting").TraceVariable("_root");
  folder.Write("child.swf", MovieOf(child));
  ActionAssembler first;
  Call(first, "_root", "createEmptyMovieClip", {"open", 1}).Do(Op::kPop);
  Call(first, "_root", "createEmptyMovieClip", {"locked", 2}).Do(Op::kPop);
  first.SetVariable("locked._lockroot", true)
      .TraceVariable("locked._lockroot")
      .TraceVariable("open._lockroot");
  // The query is decoded into variables of the loaded movie, %20 becoming a space.
  Call(first, "open", "loadMovie", {"child.swf?greeting=hello%20there"}).Do(Op::kPop);
  Call(first, "locked", "loadMovie", {"child.swf"}).Do(Op::kPop);
  folder.Write("main.swf", MovieOf(first));
  // With no Tick the children's traces still appear, so both loads finish within the first frame;
  // the open child sees _root as _level0, while in the locked clip greeting is undefined and _root
  // is the clip itself.
  EXPECT_EQ(folder.Play(1), (std::vector<std::string>{"true", "false", "hello there", "_level0", "undefined",
                                                      "_level0.locked"}));
}

TEST(MovieLoading, FilesThatCannotBeReadEndInTheErrorEvent) {
  MovieFolder folder;
  // Begins with an uncompressed signature but holds no valid header.
  folder.WriteText("broken.swf", "FWS not a movie");
  folder.Write("outside.swf", MovieOf(ActionAssembler().Trace("must not run")));
  // A missing file, a corrupt one, and paths out of the folder by .., by an absolute path and by
  // .. inside a subfolder must each reach onLoadError and no other event.
  for (const char* url :
       {"missing.swf", "broken.swf", "../outside.swf", "/etc/passwd", "inner/../../x.swf"}) {
    ActionAssembler main;
    Call(main, "_root", "createEmptyMovieClip", {"holder", 1}).Do(Op::kPop);
    main.RawBytes(LoaderScript(url, "holder").Records());
    folder.Write("main.swf", MovieOf(main));
    // Three frames leave time for any late event; only the accepted call and the error may appear.
    EXPECT_EQ(folder.Play(3), (std::vector<std::string>{"true", "onLoadError _level0.holder"})) << url;
  }
  // A loader with nothing to load or nowhere to put it refuses at once.
  ActionAssembler main;
  // An empty URL and a target that does not exist both make loadClip return false, with no event
  // after.
  main.RawBytes(LoaderScript("", "holder").Records());
  main.RawBytes(LoaderScript("missing.swf", "nowhere").Records());
  folder.Write("main.swf", MovieOf(main));
  EXPECT_EQ(folder.Play(2), (std::vector<std::string>{"false", "false"}));
}

TEST(MovieLoading, VariablesLoadIntoTimelinesAndLevels) {
  MovieFolder folder;
  folder.WriteText("vars.txt", "a=one&b=two%20words&c");
  ActionAssembler main;
  // loadVariables("vars.txt", "_root"), then loadVariablesNum("vars.txt", 0) into _level0.
  main.Push({"vars.txt", "_root"}).GetUrl2(0xC0);
  main.TraceVariable("a");
  folder.Write("main.swf", MovieOf(main, 8, 2));
  // a is still undefined in the frame that asked for it.
  EXPECT_EQ(folder.Play(1), (std::vector<std::string>{"undefined"}));
  ActionAssembler check;
  check.TraceVariable("a").TraceVariable("b").TraceVariable("c");
  SwfWriter writer(100, 100, 24.0, 8);
  // The same loading frame is now followed by a frame that reads the variables.
  writer.RawTag(12, main.Build()).ShowFrame().RawTag(12, check.Build()).ShowFrame();
  folder.Write("main.swf", writer.Build());
  // A pair without = such as c gives an empty string, and b's %20 is decoded.
  EXPECT_EQ(folder.Play(2), (std::vector<std::string>{"undefined", "one", "two words", ""}));
}

TEST(MovieLoading, UnloadEmptiesClipsAndLevels) {
  MovieFolder folder;
  ActionAssembler child;
  Call(child, "this", "createEmptyMovieClip", {"inside", 1}).Do(Op::kPop);
  folder.Write("child.swf", MovieOf(child));
  ActionAssembler first;
  Call(first, "_root", "createEmptyMovieClip", {"holder", 1}).Do(Op::kPop);
  Call(first, "holder", "loadMovie", {"child.swf"}).Do(Op::kPop);
  // The same child also goes into level 3, so both ways of unloading below are covered.
  first.GetUrl("child.swf", "_level3");
  ActionAssembler second;
  second.TraceVariable("holder.inside").TraceVariable("_level3.inside");
  Call(second, "holder", "unloadMovie").Do(Op::kPop);
  // An empty URL into _level3 unloads that level.
  second.GetUrl("", "_level3");
  ActionAssembler third;
  third.TraceVariable("holder").TraceVariable("holder.inside").TraceVariable("_level3");
  SwfWriter writer(100, 100, 24.0, 8);
  writer.RawTag(12, first.Build()).ShowFrame().RawTag(12, second.Build()).ShowFrame();
  writer.RawTag(12, third.Build()).ShowFrame();
  folder.Write("main.swf", writer.Build());
  // After unloadMovie the holder clip still exists but its content is gone, and the unloaded level
  // reads undefined.
  EXPECT_EQ(folder.Play(3), (std::vector<std::string>{"_level0.holder.inside", "_level3.inside",
                                                      "_level0.holder", "undefined", "undefined"}));
}

TEST(MovieLoading, MoviesLoadingThemselvesEndAtLimits) {
  MovieFolder folder;
  // Every frame the movie loads itself into the next level and into a clip of its own.
  ActionAssembler main;
  // n = n + 1 through Increment, so each run of this frame names a new level.
  main.Push({"n", "n"}).Do(Op::kGetVariable).Do(Op::kIncrement).Do(Op::kSetVariable);
  // The level name is "_level" joined with n, and GetUrl2 loads main.swf into it.
  main.Push({"main.swf", "_level"}).Push({"n"}).Do(Op::kGetVariable).Do(Op::kAdd2).GetUrl2(0);
  Call(main, "this", "createEmptyMovieClip", {"c", 1}).Do(Op::kPop);
  // The clip c also loads main.swf, so every copy starts further copies of itself.
  Call(main, "c", "loadMovie", {"main.swf"}).Do(Op::kPop);
  folder.Write("main.swf", MovieOf(main, 8, 2));
  MoviePlayer player;
  player.Load((folder.path() / "main.swf").string());
  // Sixty ticks let the copies pile up; the test passes if ticking returns, the render gives a 50
  // pixel wide bitmap and the player stays fully loaded.
  for (int i = 0; i < 60; ++i) player.Tick();
  const imaging::Bitmap picture = player.Render(50, 50);
  EXPECT_EQ(picture.width(), 50);
  EXPECT_EQ(player.ReadyState(), 4);
}

}  // namespace
}  // namespace gleam::player::testing

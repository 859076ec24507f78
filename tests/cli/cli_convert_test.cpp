/*
 * Checks the command-line converter against the conversion engine and against its own rules. The
 * first test drives convert::ConversionRun directly through EngineChoices, which serves as
 * settings, dialog answers, surroundings and capture player all at once, and requires the command
 * line to write the same bytes for the same choices. The other tests check the leading bytes of
 * each still format, how an existing output file is treated, the JSON progress lines, the exit
 * status and prefix of each error message, and the info and render commands. Each test begins with
 * GLEAMCAST_NEED_CLI and writes the test movie into its own Workspace.
 */
#include <gif_lib.h>

#include <filesystem>

#include "converter/convert/conversion_run.h"
#include "converter/convert/plain_main_settings.h"
#include "player/render/movie_player.h"
#include "tests/cli/cli_fixture.h"

namespace gleam::cli_test {
namespace {

// The run engine driven directly, with the choices the command line's defaults stand for.
struct EngineChoices : convert::PlainMainSettings,
                       convert::RunDialogChoices,
                       convert::RunSurroundings,
                       convert::CapturePlayer {
  // Run loads this movie before the conversion starts, and every capture method below forwards to
  // it.
  player::MoviePlayer movie;
  int format = convert::kFormatAnimatedGif;
  convert::GifQuality quality = convert::GifQuality::Good;
  // delay keeps "0.1" unless a case sets it. An empty folder makes to_folder() report false.
  std::string delay = "0.1", folder;
  convert::StillSettings still;

  // Matches the test movie, whose info reports a 48x36 stage and 8 frames numbered 0 to 7. An end
  // of 7 gives the seven pictures that the command line's default run writes, which is the count
  // the GIF frame check below expects.
  EngineChoices() {
    end = 7;
    limit = 7;
    width = 48;
    height = 36;
    movie_w = 48;
    movie_h = 36;
  }

  int format_index() const override { return format; }
  bool to_folder() const override { return !folder.empty(); }
  std::string output_dir() const override { return folder; }
  convert::GifQuality gif_quality() const override { return quality; }
  std::string ani_delay_text() const override { return delay; }
  void set_ani_delay_text(const std::string& text) override { delay = text; }
  // Always true, since no case here passes --no-loop.
  bool cycle() const override { return true; }
  convert::StillSettings still_settings() const override { return still; }

  // Every confirmation gets the same fixed flags, so no prompt waits for input.
  convert::SureFlags ShowSureDialog(convert::SureMode, const std::string&, const std::string&) override {
    return {true, true, false};
  }
  void ProcessEvents() override {}
  // Advances the movie's clock instead of sleeping, so capturing while playing sees the same
  // frames on each run and takes no real time.
  void Wait(int milliseconds) override { movie.AdvanceTime(milliseconds); }
  void SetProgressRange(std::int32_t) override {}
  void SetProgress(std::int32_t) override {}
  void SetBusyCursor(bool) override {}
  void OpenFolder(const std::string&) override {}

  void Play() override { movie.Play(); }
  void GotoFrame(std::int32_t frame) override { movie.GotoFrame(frame); }
  std::int32_t CurrentFrame() override { return movie.CurrentFrame(); }
  std::int32_t TotalFrames() override { return movie.TotalFrames(); }
  void SetQuality(player::StageQuality value) override { movie.SetQuality(value); }
  void PaintTo(imaging::Bitmap& canvas) override { movie.Paint(canvas); }

  // Loads the movie and holds it on the start frame before the run begins. The same object fills
  // all four roles the run needs, and it outlives the run because the run is local to this call.
  void Run() {
    movie.Load(movie_path);
    movie.GotoFrame(static_cast<int>(start));
    movie.StopPlay();
    convert::ConversionRun run(*this, *this, *this, *this);
    run.RunConversion();
  }
};

// Reads the whole GIF with giflib and returns its image count. It returns -1 when opening or
// reading fails. An opened file is closed whether or not reading worked.
int GifFrameCount(const std::string& path) {
  int error = 0;
  GifFileType* file = DGifOpenFileName(path.c_str(), &error);
  if (!file) return -1;
  int count = DGifSlurp(file) == GIF_OK ? file->ImageCount : -1;
  DGifCloseFile(file, &error);
  return count;
}

// One command line and the engine choices it should match. format is the engine's format index: 3
// for -f bmp and 7 for -f png in the table. ips is the step between captured frames, and ips1 is
// the picture count for --while-playing when manual is set. Pictures run from start up to but not
// including end: start 1, end 7 and a step of 2 take frames 1, 3 and 5, which gives the three
// files clip0 to clip2.
struct SameFileCase {
  const char* name;
  std::vector<std::string> options;
  int format;
  convert::GifQuality quality;
  std::int64_t start, end;
  double ips;
  bool manual;
  double ips1;
  std::vector<std::string> files;
  player::StageQuality render_quality = player::kDefaultStageQuality;
  double width = 48, height = 36;
};

TEST(CliConvert, WritesTheSameFilesAsTheEngineWithTheSameChoices) {
  GLEAMCAST_NEED_CLI();
  const SameFileCase cases[] = {
      {"good", {}, 0, convert::GifQuality::Good, 0, 7, 1, false, 999, {"clip.gif"}},
      {"general", {"-Q", "general"}, 0, convert::GifQuality::General, 0, 7, 1, false, 999, {"clip.gif"}},
      {"best",
       {"--quality=best", "--delay", "0.05"},
       0,
       convert::GifQuality::Best,
       0,
       7,
       1,
       false,
       999,
       {"clip.gif"}},
      {"range",
       {"--start", "1", "--end", "7", "--every", "2", "-f", "bmp"},
       3,
       convert::GifQuality::Good,
       1,
       7,
       2,
       false,
       999,
       {"clip0.bmp", "clip1.bmp", "clip2.bmp"}},
      {"playing",
       {"--while-playing", "3", "-f", "png"},
       7,
       convert::GifQuality::Good,
       0,
       7,
       1,
       true,
       3,
       {"clip0.png", "clip1.png", "clip2.png"}},
      {"low quality",
       {"--render-quality", "LOW", "--end", "2", "-f", "png", "--size", "37x29"},
       7,
       convert::GifQuality::Good,
       0,
       2,
       1,
       false,
       999,
       {"clip0.png", "clip1.png"},
       player::StageQuality::kLow,
       37,
       29},
  };
  for (const SameFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Two workspaces keep the command line's files apart from the engine's, so files with the same
    // name can be compared.
    Workspace cli(std::string("same_cli_") + c.name), engine(std::string("same_engine_") + c.name);
    WriteTestMovie(cli.path("clip.swf"));
    WriteTestMovie(engine.path("clip.swf"));
    // Every case gets -q, and the case's own options follow it.
    std::vector<std::string> arguments = {"convert", "clip.swf", "-q"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    CliResult result = cli.Run(arguments);
    EXPECT_EQ(result.status, 0) << result.err;

    EngineChoices choices;
    choices.movie_path = engine.path("clip.swf");
    choices.format = c.format;
    choices.quality = c.quality;
    choices.start = c.start;
    choices.end = c.end;
    choices.ips = c.ips;
    choices.manual = c.manual;
    choices.ips1 = c.ips1;
    choices.stage_quality = c.render_quality;
    choices.width = c.width;
    choices.height = c.height;
    // Only the best case passes --delay 0.05. The others keep the "0.1" that the command line's
    // default must also give.
    if (c.quality == convert::GifQuality::Best) choices.delay = "0.05";
    choices.Run();
    for (const std::string& file : c.files) {
      SCOPED_TRACE(file);
      std::string written = ReadFile(cli.path(file));
      // This check stops two empty reads from passing the comparison below as equal.
      EXPECT_FALSE(written.empty());
      EXPECT_EQ(written, ReadFile(engine.path(file)));
    }
    // Cases with format 0 write one animated GIF, which must hold one image per picture: seven for
    // start 0 and end 7.
    if (c.format == 0) {
      EXPECT_EQ(GifFrameCount(cli.path("clip.gif")), 7);
    }
  }
}

// magic is the expected start of the first file. An empty one, as for tga, makes the prefix check
// always pass, so only the size check applies.
struct FormatCase {
  const char* format;
  std::vector<std::string> options;
  const char* first_file;
  std::string magic;
};

TEST(CliConvert, EveryFormatWritesItsNumberedFiles) {
  GLEAMCAST_NEED_CLI();
  Workspace space("formats");
  WriteTestMovie(space.path("clip.swf"));
  // The ico prefix is built with an explicit length of 4 because it contains NUL bytes, and a
  // plain C string would end at the first one.
  const FormatCase cases[] = {
      {"still-gif", {}, "clip0.gif", "GIF8"},
      {"jpeg", {"--jpeg-quality", "50"}, "clip0.jpg", "\xFF\xD8"},
      {"bmp", {"--bmp-colours", "bw-dither"}, "clip0.bmp", "BM"},
      {"tga", {"--tga-colours", "256", "--tga-rle"}, "clip0.tga", ""},
      {"tiff", {"--tiff-compression", "zip"}, "clip0.tif", "II"},
      {"pcx", {}, "clip0.pcx", "\x0A"},
      {"png", {}, "clip0.png", "\x89PNG"},
      {"ico", {"--ico-size", "16", "--ico-transparent", "F0ECDC"}, "clip0.ico", std::string("\0\0\1\0", 4)},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.format);
    // --end 2 asks for two pictures, so both clip0 and clip1 are checked.
    std::vector<std::string> arguments = {"convert", "clip.swf", "-f", c.format, "--end", "2", "-q", "--yes"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    CliResult result = space.Run(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    std::string written = ReadFile(space.path(c.first_file));
    // ASSERT leaves the whole test, so a file this short also stops the remaining formats from
    // being checked.
    ASSERT_GT(written.size(), 16u);
    EXPECT_EQ(written.substr(0, c.magic.size()), c.magic);
    // Replacing the character at index 4 turns the first file's name into the second's, e.g.
    // clip0.tif into clip1.tif.
    EXPECT_FALSE(ReadFile(space.path(std::string(c.first_file).replace(4, 1, "1"))).empty());
  }
}

TEST(CliConvert, OverwriteAnswersFromTheCommandLine) {
  GLEAMCAST_NEED_CLI();
  Workspace space("overwrite");
  WriteTestMovie(space.path("clip.swf"));
  // A file already standing where the second picture would be written.
  std::ofstream(space.path("clip1.png")) << "keep";
  // No terminal to ask on: the file is kept and the run does not count as a success.
  CliResult unasked = space.Run({"convert", "clip.swf", "-f", "png", "--end", "3"});
  EXPECT_EQ(unasked.status, 1);
  EXPECT_NE(unasked.err.find("clip1.png exists and was kept"), std::string::npos) << unasked.err;
  EXPECT_EQ(ReadFile(space.path("clip1.png")), "keep");
  // The skipped picture's frame goes to the next picture: clip2 now holds frame 1.
  std::string frame1_in_clip2 = ReadFile(space.path("clip2.png"));

  // --no-clobber keeps the file without counting as a failure: status 0 instead of 1.
  CliResult kept = space.Run({"convert", "clip.swf", "-f", "png", "--end", "3", "--no-clobber"});
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(ReadFile(space.path("clip1.png")), "keep");

  // --yes replaces the file. clip1 must now hold frame 1, the bytes the first run wrote to clip2.
  // Those bytes were read before these runs, so later writes to clip2 cannot change what is
  // compared.
  CliResult replaced = space.Run({"convert", "clip.swf", "-f", "png", "--end", "3", "--yes"});
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(ReadFile(space.path("clip1.png")), frame1_in_clip2);
}

TEST(CliConvert, JsonProgressHasOneLinePerPicture) {
  GLEAMCAST_NEED_CLI();
  Workspace space("json");
  WriteTestMovie(space.path("clip.swf"));
  CliResult result = space.Run({"convert", "clip.swf", "-f", "jpeg", "--progress=json", "-d", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  int lines = 0;
  // Counts newline characters. Standard output must hold one JSON line per picture and nothing
  // else: seven for the default run.
  for (char c : result.out) lines += c == '\n';
  EXPECT_EQ(lines, 7);
  // This is the last line. picture counts from 0 and done counts from 1, so picture 6 reports done
  // 7 of 7.
  EXPECT_NE(result.out.find("\"picture\":6,\"done\":7,\"total\":7"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\"result\":\"written\""), std::string::npos);
  // -d out puts the pictures in the out folder, so the last one is out/clip6.jpg.
  EXPECT_TRUE(std::filesystem::exists(space.path("out/clip6.jpg")));
}

struct ErrorCase {
  std::vector<std::string> arguments;
  int status;
  const char* message;
};

TEST(CliErrors, OneClearLineAndTheRightStatus) {
  GLEAMCAST_NEED_CLI();
  Workspace space("errors");
  WriteTestMovie(space.path("clip.swf"));
  // Text under an .swf name, to get the not-an-SWF message.
  std::ofstream(space.path("notes.swf")) << "this is text";
  // A regular file, so the folder a_file/sub cannot be made inside it.
  std::ofstream(space.path("a_file")) << "x";
  // Usage mistakes exit with 2. Failures during the work exit with 1: a missing or non-SWF file, a
  // blocked output folder, or the size limit at best quality.
  const ErrorCase cases[] = {
      {{"convert", "missing.swf"}, 1, "gleamcast-cli: missing.swf: no such file\n"},
      {{"info", "notes.swf"}, 1, "gleamcast-cli: notes.swf: not an SWF movie\n"},
      {{"convert", "clip.swf", "--every", "0"}, 2, "option --every needs a whole number from 1 to 10000"},
      {{"convert", "clip.swf", "-f", "avi"}, 2, "option --format does not know \"avi\""},
      {{"convert", "clip.swf", "--crf", "20"}, 2, "option --crf is for the video formats (mp4, webm)"},
      {{"convert", "clip.swf", "-f", "mp4", "--crf", "52"}, 2, "option --crf needs a whole number from 0 to 51"},
      {{"convert", "clip.swf", "-f", "mp4", "--transparent"}, 2, "the MP4 output keeps no transparency"},
      {{"convert", "clip.swf", "-f", "gif", "-Q", "fine", "--transparent"},
       2,
       "the fine GIF quality keeps no transparency"},
      {{"convert", "clip.swf", "-f", "jpeg", "--transparent"}, 2, "the JPEG output keeps no transparency"},
      {{"convert", "clip.swf", "-f", "tiff", "--tiff-compression", "jpeg", "--transparent"},
       2,
       "TIFF with jpeg compression keeps no transparency"},
      {{"convert", "clip.swf", "-f", "apng", "--lossless"}, 2, "option --lossless is for webp, mp4 and webm"},
      {{"convert", "clip.swf", "--size", "12by3"}, 2, "option --size needs WIDTHxHEIGHT"},
      {{"convert", "clip.swf", "--colour"}, 2, "unknown option --colour"},
      {{"convert", "clip.swf", "--end", "8"}, 2, "the movie's frames are 0 to 7"},
      {{"convert", "clip.swf", "-d", "a_file/sub"}, 1, "the output folder cannot be created"},
      {{"render", "clip.swf"}, 2, "render needs --output PICTURE"},
      {{"render", "clip.swf", "-o", "a.png", "--render-quality", "ultra"},
       2,
       "option --render-quality does not know \"ultra\" (choose low, medium, high, best, 8x8, 8x8linear, "
       "16x16, "
       "16x16linear)"},
      {{"convert", "clip.swf", "-Q", "best", "--size", "10000x10000"},
       1,
       "Output file size exceed the maximum limitation, please back to main interface"},
      {{"frobnicate"}, 2, "unknown command \"frobnicate\""},
  };
  for (const ErrorCase& c : cases) {
    // The second word is taken only when there is one, because the unknown-command case has a
    // single argument.
    SCOPED_TRACE(c.arguments[0] + " " + (c.arguments.size() > 1 ? c.arguments[1] : ""));
    CliResult result = space.Run(c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // rfind from position 0 matches only at the start, so every message must begin with the
    // program name.
    EXPECT_EQ(result.err.rfind("gleamcast-cli: ", 0), 0u) << result.err;
  }
}

TEST(CliInfoRender, DescribesTheMovieAndDrawsFrames) {
  GLEAMCAST_NEED_CLI();
  Workspace space("info");
  WriteTestMovie(space.path("clip.swf"));
  CliResult info = space.Run({"info", "--json", "clip.swf"});
  EXPECT_EQ(info.status, 0) << info.err;
  // The whole line must match, including the order of the keys.
  EXPECT_EQ(info.out,
            "{\"file\":\"clip.swf\",\"width\":48,\"height\":36,\"frames\":8,\"frame_rate\":12,\"version\":8,"
            "\"compression\":\"none\",\"background\":\"#F0ECDC\",\"sounds\":[],\"videos\":[]}\n");

  CliResult seek = space.Run({"render", "clip.swf", "--frame", "3", "-o", "seek.bmp"});
  CliResult play = space.Run({"render", "clip.swf", "--frames", "4", "-o", "play.bmp", "--size", "48x36"});
  CliResult small = space.Run({"render", "clip.swf", "-o", "small.png", "--size", "24x18"});
  EXPECT_EQ(seek.status, 0) << seek.err;
  EXPECT_EQ(play.status, 0) << play.err;
  EXPECT_EQ(small.status, 0) << small.err;
  EXPECT_FALSE(ReadFile(space.path("seek.bmp")).empty());
  // Seeking to frame 3 and playing four frames must give the same picture at the stage's own 48x36
  // size.
  EXPECT_EQ(ReadFile(space.path("seek.bmp")), ReadFile(space.path("play.bmp")));

  // Drawn smaller than the stage, the shapes' edges fall between pixels: anti-aliased at
  // the default quality, not at low.
  CliResult high = space.Run({"render", "clip.swf", "-o", "high.png", "--size", "37x29"});
  CliResult low = space.Run({"render", "clip.swf", "-o", "low.png", "--size", "37x29", "-r", "low"});
  EXPECT_EQ(high.status, 0) << high.err;
  EXPECT_EQ(low.status, 0) << low.err;
  EXPECT_NE(ReadFile(space.path("high.png")), ReadFile(space.path("low.png")));
}

}  // namespace
}  // namespace gleam::cli_test

/*
 * Runs the render command: it checks every option before any movie is loaded, settles whether the
 * output may be written, then loads the movie, moves it to the requested frame and writes one
 * picture. Option mistakes throw UsageError; load and imaging failures become CliError with the
 * path in front. A kept existing picture returns success without loading the movie at all.
 */
#include <cstdio>
#include <filesystem>

#include "cli/arguments.h"
#include "cli/choice_names.h"
#include "cli/cli_error.h"
#include "cli/clock_option.h"
#include "cli/commands.h"
#include "cli/movie_capture.h"
#include "cli/output_checks.h"
#include "imaging/bitmap.h"
#include "imaging/image_file.h"

namespace gleam::cli {

namespace {

// Printed to standard output for --help.
constexpr const char* kRenderHelp =
    "Usage: gleamcast-cli render MOVIE -o PICTURE [--frame N | --frames N] [--size WxH]\n"
    "                            [--yes | --no-clobber] [--clock TIME]\n"
    "\n"
    "Draws one frame of a movie into a picture file (PNG, JPEG, BMP, GIF, TIFF, ... by its\n"
    "extension).\n"
    "\n"
    "Options:\n"
    "  -o, --output PICTURE  the picture to write (required)\n"
    "  -f, --frame N         go to frame N (from 0) and draw it; default 0\n"
    "      --frames N        draw what shows once N frames have played from the start\n"
    "                        (1 = the first frame as shown on load)\n"
    "  -s, --size WxH        picture size; default the movie's size\n"
    "  -y, --yes             replace an existing picture without asking\n"
    "  -n, --no-clobber      keep an existing picture and write nothing\n"
    "      --clock TIME      the movie's wall clock at its start (ISO 8601 with the offset,\n"
    "                        2001-02-03T04:05:06+05:45); it advances with movie time\n"
    "  -r, --render-quality Q  stage quality: low, medium, high (default), best, 8x8,\n"
    "                        8x8linear, 16x16, 16x16linear\n"
    "  -h, --help            this text\n"
    "\n"
    "Without --yes or --no-clobber an existing picture is asked about on the terminal; with\n"
    "no terminal it is kept and the exit status is 1.\n"
    "\n"
    "Examples:\n"
    "  gleamcast-cli render intro.swf -o first.png\n"
    "  gleamcast-cli render intro.swf --frame 40 --size 320x240 -o frame40.png\n";

}  // namespace

int RenderCommand(const std::vector<std::string>& words) {
  // Each option gives its long name, a short letter (0 where there is none) and whether it takes a
  // value.
  Arguments args(words, {{"output", 'o', true},
                         {"frame", 'f', true},
                         {"frames", 0, true},
                         {"size", 's', true},
                         {"yes", 'y', false},
                         {"no-clobber", 'n', false},
                         {"clock", 0, true},
                         {"render-quality", 'r', true},
                         {"help", 'h', false}});
  if (args.Has("help")) {
    std::fputs(kRenderHelp, stdout);
    return kExitOk;
  }
  if (args.positional().size() != 1) throw UsageError("render needs exactly one MOVIE");
  std::optional<std::string> output = args.Value("output");
  if (!output || output->empty()) throw UsageError("render needs --output PICTURE");
  // Conflicting options are refused before anything is read or written.
  if (args.Has("frame") && args.Has("frames")) throw UsageError("use either --frame or --frames, not both");
  if (args.Has("yes") && args.Has("no-clobber")) throw UsageError("use either --yes or --no-clobber");
  // The format comes from the output's extension, so a name without a known one fails before the
  // movie is loaded.
  if (!imaging::FormatForExtension(*output)) {
    throw UsageError("cannot tell the picture format from the name " + *output +
                     " (use .png, .jpg, .bmp, ...)");
  }
  // Allowed ranges: --frame from 0 and --frames from 1, both up to 2^30.
  std::optional<long long> frame = args.Integer("frame", 0, 1 << 30);
  std::optional<long long> frames = args.Integer("frames", 1, 1 << 30);
  std::optional<PictureSize> size;
  if (std::optional<std::string> text = args.Value("size")) size = ParseSize(*text);
  player::ScriptEnvironment scripts;
  scripts.clock_start_ms = ClockOption(args);
  player::StageQuality quality = player::kDefaultStageQuality;
  if (auto word = args.Value("render-quality")) quality = ParseRenderQuality(*word);

  const std::filesystem::path output_path(*output);
  // Only temporary files for this output's own file name are mentioned.
  MentionStrayTemporaryFiles(output_path.parent_path().string(),
                             [&](std::string_view name) { return name == output_path.filename().string(); });
  // Settled before loading, so a kept picture costs no movie load.
  if (!MayReplace(*output, args.Has("yes"), args.Has("no-clobber"))) {
    std::fprintf(stderr, "gleamcast-cli: kept the existing %s\n", output->c_str());
    return kExitOk;
  }

  player::MoviePlayer player;
  player.SetScriptEnvironment(scripts);
  player.SetQuality(quality);
  LoadMovie(player, args.positional()[0]);
  // --frames N plays and then ticks N - 1 times: --frames 1 draws the frame as loaded, --frames 3
  // ticks twice.
  if (frames) {
    // As after a load, the movie plays from its first frame.
    player.Play();
    for (long long i = 1; i < *frames; ++i) player.Tick();
  } else if (frame) {
    // Checked after loading because the frame count comes from the movie: a 10-frame movie accepts
    // 0 to 9.
    if (*frame >= player.TotalFrames()) {
      throw UsageError("--frame " + std::to_string(*frame) + " is beyond the movie's last frame " +
                       std::to_string(player.TotalFrames() - 1));
    }
    player.GotoFrame(static_cast<int>(*frame));
  }
  // Playing stops in every case before drawing; with neither option the frame as loaded is drawn.
  player.StopPlay();
  int width = size ? size->width : player.FrameWidth();
  int height = size ? size->height : player.FrameHeight();
  // Refuses a --size such as 0x5, and also a movie whose own size is zero.
  if (width < 1 || height < 1) throw UsageError("the picture size must be at least 1x1");
  imaging::Bitmap picture = player.Render(width, height);
  try {
    imaging::FileParameters parameters;
    imaging::WriteImageFile(*output, picture, parameters);
  } catch (const imaging::ImagingError& error) {
    throw CliError(*output + ": " + error.what());
  }
  return kExitOk;
}

}  // namespace gleam::cli

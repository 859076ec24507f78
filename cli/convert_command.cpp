/*
 * Implements the convert subcommand: it parses the command line into dialog choices (format,
 * folder, delay, quality, animation and still options) and main settings (range, step, size,
 * effects), loads the movie into a player, and hands both, with a MovieCapture and a
 * TerminalSurroundings, to a ConversionRun. Most contradicting options are refused before the
 * movie loads. The frame range checks need the movie's frame count, so they come after LoadMovie.
 * After the run, the outcome's counts and end decide the exit status and the one-line summary on
 * standard error.
 */
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "cli/arguments.h"
#include "cli/choice_names.h"
#include "cli/cli_choices.h"
#include "cli/cli_error.h"
#include "cli/clock_option.h"
#include "cli/commands.h"
#include "cli/convert_options.h"
#include "cli/interrupt.h"
#include "cli/movie_capture.h"
#include "cli/output_checks.h"
#include "cli/picture_memory.h"
#include "cli/terminal_surroundings.h"
#include "converter/convert/conversion_run.h"
#include "converter/convert/convert_error.h"
#include "converter/convert/output_naming.h"
#include "converter/convert/rounding.h"

namespace gleam::cli {

namespace {

// Printed as it stands for --help; the options it lists have to match kConvertOptions, which is
// what the parsing actually uses.
constexpr const char* kConvertHelp =
    "Usage: gleamcast-cli convert MOVIE [options]\n"
    "\n"
    "Converts a stretch of a movie into one animated GIF (MOVIE-NAME.gif), one video with the\n"
    "movie's sound (MOVIE-NAME.mp4, .webm), one animated PNG or WebP (MOVIE-NAME.png, .webp)\n"
    "or into numbered still pictures (MOVIE-NAME0.png, MOVIE-NAME1.png, ...), next to the\n"
    "movie or in a chosen folder. The choices and their defaults are those of the converter's\n"
    "window.\n"
    "\n"
    "Output:\n"
    "  -f, --format FORMAT      gif (animated, default), still-gif, jpeg, bmp, tga, tiff,\n"
    "                           pcx, png, ico; mp4 (H.264 and AAC), webm (VP9 and Opus),\n"
    "                           apng, webp (animated)\n"
    "  -d, --output-dir DIR     write into DIR (a missing last folder is created);\n"
    "                           default: the movie's folder\n"
    "Frames:\n"
    "      --start N            first frame (from 0); default 0\n"
    "      --end N              end of the range; default the last frame. The count is\n"
    "                           round((end - start) / every): 0..99 every 1 gives 99 pictures\n"
    "  -e, --every N            one picture every N frames (1..10000); default 1\n"
    "  -p, --while-playing N    take N pictures about 60 ms apart while the movie plays\n"
    "                           (the window's \"Manually\"; 1..10000)\n"
    "Picture:\n"
    "  -s, --size WxH           output size (0..10000 each); default the movie's size\n"
    "  -W, --width W            output width; the height follows the movie's proportions\n"
    "  -H, --height H           output height; the width follows the movie's proportions\n"
    "      --no-keep-ratio      with --width or --height, keep the other side as it is\n"
    "  -i, --interpolation I    smooth, sharpen (default), sawtooth\n"
    "  -x, --effect NAME        none (default), black-white, grayscale, emboss, invert, blur,\n"
    "                           sharpen, noise, brighten, red, green, blue\n"
    "  -r, --render-quality Q   stage quality the movie is drawn at: low, medium, high\n"
    "                           (default), best, 8x8, 8x8linear, 16x16, 16x16linear\n"
    "Animated GIF, APNG and WebP:\n"
    "  -t, --delay SECONDS      delay of every frame, 0 to 655.35; default 0.1. \"movie\": the\n"
    "                           movie's frame duration times --every (for GIF rounded to\n"
    "                           hundredths with the error carried, so the total time is kept)\n"
    "      --loop, --no-loop    play forever (default) or once\n"
    "  -Q, --quality Q          GIF: general, good (default), best, fine (smallest faithful)\n"
    "      --transparent        leave the movie's background out and keep alpha (PNG, TIFF, Targa,\n"
    "                           APNG, WebP; a GIF marks one colour transparent, not with -Q fine)\n"
    "      --lossless           WebP: lossless (default lossy); video: the lossless modes\n"
    "      --webp-quality N     lossy WebP, 0..100; default 90\n"
    "Video (mp4, webm): the pictures run at the movie's frame rate divided by --every, with\n"
    "the movie's sound for exactly the captured frames.\n"
    "      --crf N              constant rate factor: 0..51 for mp4 (default 18), 0..63 for\n"
    "                           webm (default 24); lower is better and larger\n"
    "Still formats:\n"
    "      --jpeg-quality N     1..100; default 80\n"
    "      --bmp-colours C      bw, bw-dither, 16, 256, 24 (default)\n"
    "      --tga-colours C      mono, 256, 24 (default);  --tga-rle  run-length compression\n"
    "      --tiff-colours C     mono, 256, 24 (default)\n"
    "      --tiff-compression C none (default), lzw, jpeg, zip\n"
    "      --ico-size S         16, 32 (default), 64\n"
    "      --ico-colours C      16, 256 (default), true\n"
    "      --ico-transparent RRGGBB  pixels of exactly this colour become transparent\n"
    "Running:\n"
    "  -y, --yes                replace existing files without asking\n"
    "  -n, --no-clobber         keep existing files (their pictures are skipped)\n"
    "      --open               open the destination folder at the end\n"
    "      --progress STYLE     bar (default on a terminal), json (one line per picture on\n"
    "                           standard output), none\n"
    "  -q, --quiet              no progress and no summary\n"
    "  -v, --verbose            one line per picture\n"
    "      --clock TIME         the movie's wall clock at its start (ISO 8601 with the offset,\n"
    "                           2001-02-03T04:05:06+05:45); it advances with movie time\n"
    "  -h, --help               this text\n"
    "\n"
    "Without --yes or --no-clobber an existing file is asked about on the terminal, and kept\n"
    "when there is no terminal. Exit status: 0 when every picture asked for was written\n"
    "(or kept by --no-clobber), 1 otherwise, 2 for a wrong command line.\n"
    "\n"
    "Examples:\n"
    "  gleamcast-cli convert intro.swf\n"
    "  gleamcast-cli convert intro.swf --start 10 --end 70 --every 2 --size 320x240 -Q best\n"
    "  gleamcast-cli convert intro.swf -f png -d frames --yes --progress=json\n"
    "  gleamcast-cli convert intro.swf -f mp4 --crf 20\n"
    "  gleamcast-cli convert intro.swf -f webp --lossless --transparent --delay movie\n";

// Each entry gives the long name, the short letter (0 for none) and whether the option takes a
// value. The names are the keys that Has, Value and Integer look up below, and ConvertOptionSpecs
// hands this same list to other commands.
const std::vector<OptionSpec> kConvertOptions = {
    {"format", 'f', true},        {"output-dir", 'd', true},
    {"start", 0, true},           {"end", 0, true},
    {"every", 'e', true},         {"while-playing", 'p', true},
    {"size", 's', true},          {"width", 'W', true},
    {"height", 'H', true},        {"no-keep-ratio", 0, false},
    {"interpolation", 'i', true}, {"effect", 'x', true},
    {"render-quality", 'r', true},
    {"delay", 't', true},         {"loop", 0, false},
    {"no-loop", 0, false},        {"quality", 'Q', true},
    {"jpeg-quality", 0, true},    {"bmp-colours", 0, true},
    {"tga-colours", 0, true},     {"tga-rle", 0, false},
    {"tiff-colours", 0, true},    {"tiff-compression", 0, true},
    {"ico-size", 0, true},        {"ico-colours", 0, true},
    {"ico-transparent", 0, true}, {"yes", 'y', false},
    {"no-clobber", 'n', false},   {"open", 0, false},
    {"progress", 0, true},        {"quiet", 'q', false},
    {"verbose", 'v', false},      {"help", 'h', false},
    {"clock", 0, true},           {"crf", 0, true},
    {"lossless", 0, false},       {"transparent", 0, false},
    {"webp-quality", 0, true},
};

// The output size: the movie's unless asked otherwise; one given side keeps the movie's
// proportions (the window's "Constrain Proportion") unless --no-keep-ratio.
void ApplySize(const Arguments& args, CliMainSettings& main) {
  main.width = main.movie_w;
  main.height = main.movie_h;
  // --size sets both sides and ignores the movie's proportions, so combining it with --width or
  // --height is a usage error.
  if (std::optional<std::string> text = args.Value("size")) {
    if (args.Has("width") || args.Has("height")) throw UsageError("use either --size or --width/--height");
    PictureSize size = ParseSize(*text);
    main.width = size.width;
    main.height = size.height;
    return;
  }
  // Width over height of the movie, so 640x480 gives 1.333...; a zero movie height makes the ratio
  // 0, which avoids a division by zero.
  double ratio = main.movie_h != 0 ? static_cast<double>(main.movie_w) / main.movie_h : 0;
  bool keep = !args.Has("no-keep-ratio");
  std::optional<long long> width = args.Integer("width", 0, 10000);
  std::optional<long long> height = args.Integer("height", 0, 10000);
  if (width) main.width = static_cast<double>(*width);
  if (height) main.height = static_cast<double>(*height);
  // With only a width given, --width 320 on a 640x480 movie gives a height of RoundHalfEven(320 /
  // 1.333...) = 240. With a ratio of 0, the height stays the movie's.
  if (keep && width && !height && ratio != 0)
    main.height = static_cast<double>(convert::RoundHalfEven(*width / ratio));
  // With only a height given, --height 100 on a 640x480 movie gives a width of
  // RoundHalfEven(133.33...) = 133. When both sides are given, neither is derived.
  if (keep && height && !width) main.width = static_cast<double>(convert::RoundHalfEven(*height * ratio));
}

// Copies the still-format options into the settings and leaves each default in place when its
// option is absent. The exception is --tga-rle, whose flag always overwrites tga_compression.
// --ico-transparent both turns icon transparency on and sets the colour.
void ApplyStillChoices(const Arguments& args, convert::StillSettings& still) {
  if (auto quality = args.Integer("jpeg-quality", 1, 100)) still.jpeg_quality = static_cast<int>(*quality);
  if (auto word = args.Value("bmp-colours")) still.bmp_colours = ParseBmpColours(*word);
  if (auto word = args.Value("tga-colours")) still.tga_colours = ParseDepth("tga-colours", *word);
  still.tga_compression = args.Has("tga-rle");
  if (auto word = args.Value("tiff-colours")) still.tif_colours = ParseDepth("tiff-colours", *word);
  if (auto word = args.Value("tiff-compression")) still.tif_compression = ParseTiffCompression(*word);
  if (auto word = args.Value("ico-size")) still.ico_size = ParseIconSize(*word);
  if (auto word = args.Value("ico-colours")) still.ico_colours = ParseIconColours(*word);
  if (auto word = args.Value("ico-transparent")) {
    still.ico_transparent = true;
    still.ico_colour = ParseColour("ico-transparent", *word);
  }
}

// Reads the video, WebP and transparency options and refuses each one the chosen format cannot
// use, so the caller must set dialog.format before calling this.
void ApplyAnimationChoices(const Arguments& args, CliDialogChoices& dialog) {
  convert::AnimationSettings& animation = dialog.animation;
  const bool video = dialog.format == convert::kFormatMp4 || dialog.format == convert::kFormatWebm;
  // The upper bound follows the format: 63 for webm and 51 for everything else. A non-video format
  // is refused only once a value has actually been given.
  if (auto crf = args.Integer("crf", 0, dialog.format == convert::kFormatWebm ? 63 : 51)) {
    if (!video) throw UsageError("option --crf is for the video formats (mp4, webm)");
    animation.crf = static_cast<int>(*crf);
  }
  if (auto quality = args.Integer("webp-quality", 0, 100)) {
    if (dialog.format != convert::kFormatWebp) throw UsageError("option --webp-quality is for webp");
    animation.webp_quality = static_cast<int>(*quality);
  }
  // lossless and transparent are always written from their flags, so when a flag is absent the
  // setting is set to false.
  animation.lossless = args.Has("lossless");
  if (animation.lossless && !video && dialog.format != convert::kFormatWebp)
    throw UsageError("option --lossless is for webp, mp4 and webm");
  animation.transparent = args.Has("transparent");
  if (animation.transparent && !convert::FormatKeepsTransparency(dialog.format))
    throw UsageError(std::string("the ") + FormatName(dialog.format) +
                     " output keeps no transparency; --transparent is for gif, still-gif, png, tiff, tga, apng and webp");
}

// Names the run's end for the summary line; the empty string covers any value outside the listed
// cases.
const char* EndText(convert::RunEnd end) {
  switch (end) {
    case convert::RunEnd::kRefused: return "refused";
    case convert::RunEnd::kCompleted: return "completed";
    case convert::RunEnd::kMovieEnded: return "the movie ended";
    case convert::RunEnd::kCancelled: return "cancelled";
    case convert::RunEnd::kOverwriteCancelled: return "cancelled at an overwrite question";
  }
  return "";
}

// Temporary files of an earlier run that stopped while writing this movie's outputs.
void MentionStrayTemporaries(const CliMainSettings& main, const CliDialogChoices& dialog) {
  // Rebuilds the conversion's own output naming, so the folder searched is the one the run will
  // write to: the chosen folder with --output-dir, otherwise the movie's folder.
  convert::OutputNaming naming;
  naming.path = main.movie_path;
  naming.destination =
      dialog.folder_chosen ? convert::Destination::kChosenFolder : convert::Destination::kMovieFolder;
  naming.chosen_folder = dialog.folder;
  naming.format_index = dialog.format;
  const std::string base = convert::MovieBaseName(naming.path);
  const std::string extension = "." + std::string(convert::OutputExtension(naming.format_index));
  // A leftover is mentioned when its name starts with the movie's base name and ends with the
  // format's extension, which matches single outputs and numbered stills alike.
  MentionStrayTemporaryFiles(convert::OutputFolder(naming), [&](std::string_view name) {
    return name.starts_with(base) && name.ends_with(extension);
  });
}

}  // namespace

const std::vector<OptionSpec>& ConvertOptionSpecs() {
  return kConvertOptions;
}

int ConvertCommand(const std::vector<std::string>& words) {
  Arguments args(words, kConvertOptions);
  // --help is checked before every other rule, so it prints even when the rest of the command line
  // is wrong.
  if (args.Has("help")) {
    std::fputs(kConvertHelp, stdout);
    return kExitOk;
  }
  if (args.positional().size() != 1) throw UsageError("convert needs exactly one MOVIE");
  // Contradicting pairs are refused before anything is loaded or written.
  if (args.Has("yes") && args.Has("no-clobber")) throw UsageError("use either --yes or --no-clobber");
  if (args.Has("loop") && args.Has("no-loop")) throw UsageError("use either --loop or --no-loop");
  PrepareForPictureBuffers();
  // The encoders' chatter (versions, settings) is not for the terminal; their errors are.
  av_log_set_level(AV_LOG_ERROR);

  // The format is read first, because ApplyAnimationChoices and the transparency checks below
  // depend on it.
  CliDialogChoices dialog;
  if (auto word = args.Value("format")) dialog.format = ParseFormat(*word);
  if (auto folder = args.Value("output-dir")) {
    if (folder->empty()) throw UsageError("option --output-dir needs a folder");
    dialog.folder_chosen = true;
    dialog.folder = *folder;
  }
  if (auto word = args.Value("quality")) dialog.quality = ParseQuality(*word);
  // "movie" makes the delay follow the movie's frame duration and leaves gif.delay at its default;
  // any other word is parsed as seconds.
  if (auto delay = args.Value("delay")) {
    if (*delay == "movie") {
      dialog.animation.delay_follows_movie = true;
    } else {
      dialog.gif.delay = ParseDelay(*delay);
    }
  }
  ApplyAnimationChoices(args, dialog);
  // Looping is on unless --no-loop is given; --loop matters only for the conflict check above.
  dialog.gif.loop = !args.Has("no-loop");
  ApplyStillChoices(args, dialog.still);
  // These checks need the still choices and the GIF quality, so they run after ApplyStillChoices;
  // the format check in ApplyAnimationChoices cannot see those choices.
  if (dialog.animation.transparent && dialog.format == convert::kFormatTiff &&
      dialog.still.tif_compression == convert::TiffCompressionChoice::kJpeg)
    throw UsageError("TIFF with jpeg compression keeps no transparency; choose none, lzw or zip");
  if (dialog.animation.transparent && dialog.format == convert::kFormatAnimatedGif &&
      dialog.quality == convert::GifQuality::Fine)
    throw UsageError("the fine GIF quality keeps no transparency; choose general, good or best");

  CliMainSettings main;
  if (auto word = args.Value("interpolation")) main.interpolation = ParseInterpolation(*word);
  if (auto word = args.Value("effect")) main.effect = ParseEffect(*word);
  if (auto word = args.Value("render-quality")) main.stage_quality = ParseRenderQuality(*word);
  // The range options are read now but checked only after the movie loads, when its frame count is
  // known; 1 << 30 is only the parser's upper bound.
  std::optional<long long> every = args.Integer("every", 1, 10000);
  std::optional<long long> playing = args.Integer("while-playing", 1, 10000);
  std::optional<long long> start = args.Integer("start", 0, 1 << 30);
  std::optional<long long> end = args.Integer("end", 0, 1 << 30);

  TerminalSurroundings::Options options;
  // --yes replaces existing files, --no-clobber keeps them, and otherwise each existing file is
  // asked about; giving both was refused above.
  options.overwrite = args.Has("yes")          ? OverwritePolicy::kYes
                      : args.Has("no-clobber") ? OverwritePolicy::kNoClobber
                                               : OverwritePolicy::kAsk;
  options.progress = ChooseProgressStyle(args);
  options.quiet = args.Has("quiet");
  // --quiet overrides --verbose.
  options.verbose = args.Has("verbose") && !options.quiet;
  options.open_folder = args.Has("open");

  // The movie, as the main window sets up after a load.
  const std::string& path = args.positional()[0];
  player::MoviePlayer player;
  player::ScriptEnvironment scripts;
  // The --clock value goes into the script environment, which the player receives before
  // LoadMovie.
  scripts.clock_start_ms = ClockOption(args);
  player.SetScriptEnvironment(scripts);
  LoadMovie(player, path);
  // Frames are numbered from 0, so a 100-frame movie gives a last_frame of 99. That value is the
  // default --end and the upper limit for both range options.
  std::int64_t last_frame = player.TotalFrames() - 1;
  main.movie_path = path;
  main.movie_w = player.FrameWidth();
  main.movie_h = player.FrameHeight();
  main.limit = last_frame;
  main.start = start.value_or(0);
  main.end = end.value_or(last_frame);
  if (main.start > last_frame || main.end > last_frame) {
    throw UsageError("the movie's frames are 0 to " + std::to_string(last_frame));
  }
  // --start equal to --end passes this check; a range that yields no picture is reported only
  // after the run.
  if (main.start > main.end) throw UsageError("--start must not come after --end");
  // ips takes the --every step (default 1). --while-playing switches to manual capture and puts
  // its picture count into ips1.
  main.ips = static_cast<double>(every.value_or(1));
  main.ips1 = last_frame == 0 ? 30 : 999;
  if (playing) {
    main.manual = true;
    main.ips1 = static_cast<double>(*playing);
  }
  // The size is set last because a lone --width or --height needs the movie's dimensions, which
  // are filled in just above.
  ApplySize(args, main);

  // The run button: the capture player at the start frame, stopped, at the output size.
  player.GotoFrame(static_cast<int>(main.start));
  player.StopPlay();
  // capture is declared before surroundings, whose time callback advances it, so capture outlives
  // every call made through that callback.
  MovieCapture capture(player);
  TerminalSurroundings surroundings(options,
                                    [&capture](int milliseconds) { capture.PassTime(milliseconds); });
  convert::ConversionRun run(main, dialog, surroundings, capture);
  // The interrupt scope is built after run and is therefore destroyed before it. SIGINT or SIGTERM
  // asks the run to cancel, and the handlers are removed before run goes away.
  InterruptScope interrupt([&run] { run.RequestCancel(); });

  // When the size guard refuses, the command ends with kExitFailure before any temporaries are
  // mentioned or any pictures are written.
  if (run.SizeGuardRefuses()) return kExitFailure;
  MentionStrayTemporaries(main, dialog);
  convert::RunOutcome outcome;
  try {
    outcome = run.RunConversion();
  } catch (const convert::ConvertError& error) {
    // The progress display is finished before the error is rethrown as a CliError, just as on the
    // normal path below.
    surroundings.FinishProgress();
    throw CliError(error.what());
  }
  surroundings.FinishProgress();

  // Skipped pictures are accepted only with --no-clobber and when kept_unasked() reports 0. Both
  // kCompleted and kMovieEnded count as success; a refusal and the two cancel ends do not.
  bool skipped_on_purpose =
      options.overwrite == OverwritePolicy::kNoClobber && surroundings.kept_unasked() == 0;
  bool success = outcome.end != convert::RunEnd::kRefused && outcome.failed_count == 0 &&
                 (outcome.skipped_count == 0 || skipped_on_purpose) &&
                 outcome.end != convert::RunEnd::kCancelled &&
                 outcome.end != convert::RunEnd::kOverwriteCancelled;
  if (!options.quiet && outcome.end != convert::RunEnd::kRefused) {
    // For example, "intro.swf: 3 files written (completed, 3 asked for, 0 kept, 0 failed)"; the
    // skipped count is printed as "kept".
    std::fprintf(stderr, "%s: %zu %s written (%s, %d asked for, %d kept, %d failed)\n", path.c_str(),
                 outcome.written_files.size(), outcome.written_files.size() == 1 ? "file" : "files",
                 EndText(outcome.end), outcome.picture_count, outcome.skipped_count, outcome.failed_count);
  }
  if (outcome.picture_count < 1 && !options.quiet && outcome.end != convert::RunEnd::kRefused) {
    std::fprintf(stderr, "gleamcast-cli: the range holds no picture (start %lld, end %lld, every %g)\n",
                 static_cast<long long>(main.start), static_cast<long long>(main.end), main.ips);
  }
  // A cut-short movie succeeds only when every picture came from frames its data reaches.
  if (capture.pictures_beyond_data() > 0 && outcome.end != convert::RunEnd::kRefused) {
    // Clamped at 0. For example, 10 pictures of which 4 lie beyond the data prints "only 6 of 10",
    // and the exit status becomes a failure even if the run completed.
    const int drawn = std::max(0, outcome.picture_count - capture.pictures_beyond_data());
    std::fprintf(stderr, "gleamcast-cli: %s: only %d of %d pictures could be drawn from the movie's data\n",
                 path.c_str(), drawn, outcome.picture_count);
    success = false;
  }
  return success ? kExitOk : kExitFailure;
}

}  // namespace gleam::cli

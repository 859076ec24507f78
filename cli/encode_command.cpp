/*
 * Builds one animated GIF from picture files using the conversion's AnimatedGifAssembly. Options
 * are checked first, every path must be a regular file, and the existing output is checked for
 * replacement. Pictures are then read and prepared in parallel batches and added strictly in
 * command-line order before Finish writes the file. The first picture fixes the size, and every
 * later one must match it. Failures come back as a CliError naming the picture or the output.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <thread>

#include "cli/arguments.h"
#include "cli/choice_names.h"
#include "cli/cli_choices.h"
#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/output_checks.h"
#include "cli/picture_memory.h"
#include "cli/progress_meter.h"
#include "converter/convert/gif_assembly.h"
#include "converter/gif/frame_workers.h"
#include "imaging/image_file.h"

namespace gleam::cli {

namespace {

constexpr const char* kEncodeHelp =
    "Usage: gleamcast-cli encode PICTURES... -o OUT.gif [options]\n"
    "\n"
    "Makes an animated GIF of a sequence of pictures (PNG, JPEG, BMP or GIF, all of one\n"
    "size), exactly as a conversion makes it of its captured pictures: the same colour\n"
    "reduction for the quality, loop and delay blocks, frame optimizer and shared colour\n"
    "table, so the file is the same byte for byte.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT.gif     the file to write (required)\n"
    "  -t, --delay SECONDS      delay of every frame, 0 to 655.35; default 0.1\n"
    "      --loop, --no-loop    play forever (default) or once\n"
    "  -Q, --quality Q          general, good (default), best, fine (smallest faithful file)\n"
    "  -y, --yes                replace OUT.gif without asking\n"
    "  -n, --no-clobber         keep an existing OUT.gif and write nothing\n"
    "  -j, --jobs N             threads that read, reduce and encode pictures (1..64);\n"
    "                           default: one per core; the file is the same for any N\n"
    "      --progress STYLE     bar (default on a terminal), json, none\n"
    "  -q, --quiet              no progress and no summary\n"
    "  -v, --verbose            one line per picture\n"
    "  -h, --help               this text\n"
    "\n"
    "Examples:\n"
    "  gleamcast-cli encode frame*.png -o movie.gif\n"
    "  gleamcast-cli encode -Q best --delay 0.05 --no-loop a.png b.png c.png -o abc.gif\n";

const std::vector<OptionSpec> kEncodeOptions = {
    {"output", 'o', true},  {"delay", 't', true},  {"loop", 0, false},         {"no-loop", 0, false},
    {"quality", 'Q', true}, {"yes", 'y', false},   {"no-clobber", 'n', false}, {"jobs", 'j', true},
    {"progress", 0, true},  {"quiet", 'q', false}, {"verbose", 'v', false},    {"help", 'h', false},
};

// Returns the picture as Bgr24, converting only when the file did not already decode to that
// format; any exception becomes a CliError prefixed with the path.
imaging::Bitmap ReadPicture(const std::string& path) {
  try {
    imaging::Bitmap picture = imaging::ReadImageFile(path);
    if (picture.format() == imaging::PixelFormat::Bgr24) return picture;
    return imaging::ToBgr24(picture);
  } catch (const std::exception& error) {
    throw CliError(path + ": " + error.what());
  }
}

}  // namespace

int EncodeCommand(const std::vector<std::string>& words) {
  Arguments args(words, kEncodeOptions);
  if (args.Has("help")) {
    std::fputs(kEncodeHelp, stdout);
    return kExitOk;
  }
  const std::vector<std::string>& pictures = args.positional();
  if (pictures.empty()) throw UsageError("encode needs at least one picture");
  std::optional<std::string> output = args.Value("output");
  if (!output || output->empty()) throw UsageError("encode needs --output OUT.gif");
  if (args.Has("yes") && args.Has("no-clobber")) throw UsageError("use either --yes or --no-clobber");
  if (args.Has("loop") && args.Has("no-loop")) throw UsageError("use either --loop or --no-loop");
  convert::GifQuality quality = convert::GifQuality::Good;
  if (auto word = args.Value("quality")) quality = ParseQuality(*word);
  CliGifChoices choices;
  if (auto delay = args.Value("delay")) choices.delay = ParseDelay(*delay);
  choices.loop = !args.Has("no-loop");
  // hardware_concurrency may report 0, so at least one core is assumed; by default there is one
  // job per core.
  unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  int jobs = static_cast<int>(args.Integer("jobs", 1, 64).value_or(cores));
  gif::SetFrameWorkerCount(jobs);
  PrepareForPictureBuffers();
  bool quiet = args.Has("quiet");
  ProgressStyle progress = ChooseProgressStyle(args);
  // Every path is checked before the output is touched, so a missing picture leaves an existing
  // OUT.gif alone.
  for (const std::string& picture : pictures) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(picture, error)) throw CliError(picture + ": no such picture file");
  }
  const std::filesystem::path output_path(*output);
  MentionStrayTemporaryFiles(output_path.parent_path().string(),
                             [&](std::string_view name) { return name == output_path.filename().string(); });
  // When the existing file may not be replaced, the command keeps it, writes nothing and still
  // exits with kExitOk.
  if (!MayReplace(*output, args.Has("yes"), args.Has("no-clobber"))) {
    if (!quiet) std::fprintf(stderr, "gleamcast-cli: kept the existing %s\n", output->c_str());
    return kExitOk;
  }

  // The first picture sets the size. The pictures are read and colour-reduced a batch at a
  // time on every core, then join the GIF in their order, so the file does not depend on the
  // number of jobs.
  imaging::Bitmap first = ReadPicture(pictures[0]);
  const int width = first.width();
  const int height = first.height();
  convert::AnimatedGifAssembly gif(quality, width, height);
  ProgressMeter meter(progress);
  meter.SetTotal(static_cast<std::int32_t>(pictures.size()));
  // Four pictures per job in each batch limits how many decoded pictures are held at once. For
  // example, 8 jobs and 100 pictures give batches of 32, 32, 32 and 4.
  const std::size_t batch = static_cast<std::size_t>(4 * jobs);
  std::vector<imaging::Bitmap> ready;
  std::vector<std::exception_ptr> failures;
  for (std::size_t start = 0; start < pictures.size(); start += batch) {
    const std::size_t size = std::min(batch, pictures.size() - start);
    ready.assign(size, imaging::Bitmap());
    failures.assign(size, nullptr);
    // Slots are indexed by k, so each worker writes only its own entry of ready and failures.
    gif::ForEachFrame(static_cast<int>(size), [&](int k) {
      const std::size_t i = start + static_cast<std::size_t>(k);
      try {
        // The first picture was already read to learn the size, so it is moved into slot 0 of the
        // first batch instead of being read again.
        ready[k] = gif.PrepareFrame(i == 0 ? std::move(first) : ReadPicture(pictures[i]));
      } catch (...) {
        failures[k] = std::current_exception();  // raised when the picture's turn comes
      }
    });
    for (std::size_t k = 0; k < size; ++k) {
      const std::size_t i = start + k;
      // Failures are raised in picture order, so the earliest failing picture of the batch is
      // reported, and every picture before it has already been added.
      if (failures[k]) std::rethrow_exception(failures[k]);
      imaging::Bitmap& picture = ready[k];
      // The size is checked on the prepared frame; any size other than the first picture's stops
      // the command.
      if (picture.width() != width || picture.height() != height) {
        throw CliError(pictures[i] + ": is " + std::to_string(picture.width()) + "x" +
                       std::to_string(picture.height()) + ", the first picture is " + std::to_string(width) +
                       "x" + std::to_string(height));
      }
      try {
        gif.AddPicture(std::move(picture), choices);
      } catch (const std::exception& error) {
        throw CliError(pictures[i] + ": " + error.what());
      }
      // Frees the added picture's memory before the next one is handled.
      picture = imaging::Bitmap();
      // Verbose lines go to standard error and are left out with JSON progress as well as with
      // --quiet.
      if (args.Has("verbose") && !quiet && progress != ProgressStyle::kJson) {
        std::fprintf(stderr, "picture %zu: %s\n", i, pictures[i].c_str());
      }
      meter.Step({static_cast<std::int32_t>(i), pictures[i], "added", ""});
    }
  }
  try {
    gif.Finish(*output, choices);
  } catch (const std::exception& error) {
    // The meter is finished before the error is rethrown.
    meter.Finish();
    throw CliError(*output + ": " + error.what());
  }
  meter.Finish();
  if (!quiet)
    std::fprintf(stderr, "%s: %zu pictures written as one animated GIF\n", output->c_str(), pictures.size());
  return kExitOk;
}

}  // namespace gleam::cli

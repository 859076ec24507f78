/*
 * Runs the trace subcommand. It parses the words, plays the named movie without showing it for the
 * requested number of frames, and sends script trace lines to standard output and warnings to
 * standard error as they happen. The movie's wall clock comes from ClockOption. Usage and output
 * failures are raised as exceptions rather than returned as exit codes.
 */
#include <cstdio>
#include <string>

#include "cli/arguments.h"
#include "cli/cli_error.h"
#include "cli/clock_option.h"
#include "cli/commands.h"
#include "cli/movie_capture.h"

namespace gleam::cli {

namespace {

constexpr const char* kTraceHelp =
    "Usage: gleamcast-cli trace MOVIE --frames N [--clock TIME]\n"
    "\n"
    "Plays a movie without showing it and writes every line its scripts trace to standard\n"
    "output, each followed by a newline. Script errors and warnings go to standard error.\n"
    "\n"
    "Options:\n"
    "      --frames N    play N frames (1 = the first frame as shown on load); required\n"
    "      --clock TIME  the movie's wall clock at its start, ISO 8601 with the offset\n"
    "                    (2001-02-03T04:05:06+05:45); it advances with movie time.\n"
    "                    Default: the system clock. The time zone is TZ's.\n"
    "  -h, --help        this text\n"
    "\n"
    "Example:\n"
    "  gleamcast-cli trace game.swf --frames 30 --clock 2001-02-03T04:05:06+05:45\n";

}  // namespace

int TraceCommand(const std::vector<std::string>& words) {
  Arguments args(words, {{"frames", 0, true}, {"clock", 0, true}, {"help", 'h', false}});
  if (args.Has("help")) {
    std::fputs(kTraceHelp, stdout);
    return kExitOk;
  }
  if (args.positional().size() != 1) throw UsageError("trace needs exactly one MOVIE");
  // --frames must lie in 1..2^30; a missing option gives no value and so the usage error below.
  const std::optional<long long> frames = args.Integer("frames", 1, 1 << 30);
  if (!frames) throw UsageError("trace needs --frames N");
  player::ScriptEnvironment environment;
  environment.clock_start_ms = ClockOption(args);
  // Each line is written as soon as the script traces it, followed by its own newline.
  environment.trace = [](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  };
  environment.warning = [](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  };
  player::MoviePlayer player;
  player.SetScriptEnvironment(environment);
  LoadMovie(player, args.positional()[0]);
  player.Play();
  // Play already shows the first frame, so --frames 3 makes two further Ticks and --frames 1 makes
  // none.
  for (long long i = 1; i < *frames; ++i) player.Tick();
  // A failed flush means trace lines may have been lost, so it is reported as an error instead of
  // a success exit.
  if (std::fflush(stdout) != 0) throw CliError("cannot write the trace output");
  return kExitOk;
}

}  // namespace gleam::cli

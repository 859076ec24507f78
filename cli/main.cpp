// gleamcast-cli: the converter without windows. `encode` runs here; the commands that play
// movies run in gleamcast-cli-movie, which takes this process's place.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_error.h"
#include "cli/command_runner.h"
#include "cli/commands.h"
#include "cli/movie_program.h"

namespace {

// Printed to standard output for an explicit help request, and to standard error when no command
// word is given at all.
constexpr const char* kHelp =
    "Usage: gleamcast-cli COMMAND [options] ...\n"
    "\n"
    "Plays SWF movies and turns them into animated GIFs or numbered still pictures.\n"
    "\n"
    "Commands:\n"
    "  info MOVIE                  size, frames, frame rate, version, compression, background\n"
    "  render MOVIE -o PICTURE     one frame as a picture\n"
    "  convert MOVIE               a stretch of frames as an animated GIF or still pictures\n"
    "  trace MOVIE --frames N      what the movie's scripts trace while N frames play\n"
    "  audio MOVIE -o OUT.wav      the movie's mixed sound as a WAV file\n"
    "  encode PICTURES -o OUT.gif  an animated GIF of a picture sequence\n"
    "  batch LIST -d OUTDIR        many movies, each in a process of its own; resumable and\n"
    "                              shardable for job engines (Slurm, Kubernetes, GNU parallel)\n"
    "  batch-report OUTDIR         the summary of a batch's results over all its shards\n"
    "\n"
    "Run 'gleamcast-cli COMMAND --help' for a command's options.\n"
    "\n"
    "Examples:\n"
    "  gleamcast-cli info intro.swf\n"
    "  gleamcast-cli convert intro.swf --every 2 --size 320x240 --quality best\n"
    "  gleamcast-cli convert intro.swf --format png --output-dir frames --yes\n"
    "  gleamcast-cli encode frames/*.png -o intro.gif --delay 0.05\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace gleam::cli;
  // Options without the program name; argv itself stays intact so it can be handed on unchanged.
  std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
    std::fputs(kHelp, words.empty() ? stderr : stdout);
    // A bare invocation is a usage error, while asking for help succeeds.
    return words.empty() ? kExitUsage : kExitOk;
  }
  if (words[0] == "--version") {
    std::puts("gleamcast-cli 1.0.0");
    return kExitOk;
  }
  const std::string command = words[0];
  // Commands that play movies are handed to the other program with the original argv, command word
  // included; RunMovieProgram returns only when that program could not be started.
  if (command == "info" || command == "render" || command == "convert" || command == "trace" ||
      command == "audio" || command == "batch")
    return RunMovieProgram(argv);
  // The remaining commands get their options without the command word.
  words.erase(words.begin());
  // An unknown command throws UsageError out of the lambda, like any failure of the commands, into
  // RunReportingErrors.
  return RunReportingErrors(command, [&] {
    if (command == "encode") return EncodeCommand(words);
    if (command == "batch-report") return BatchReportCommand(words);
    throw UsageError("unknown command \"" + command +
                     "\" (info, render, convert, trace, audio, encode, batch, batch-report)");
  });
}

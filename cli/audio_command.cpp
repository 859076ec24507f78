/*
 * Runs the audio command. It parses its options, loads the movie with sound enabled and ticks the
 * player through the wanted number of frames. It then writes the sound taken from the player as a
 * WAV file, turning a MediaError into a CliError.
 */
#include <cstdio>

#include "cli/arguments.h"
#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/movie_capture.h"
#include "player/media/media_error.h"
#include "player/media/wav_writer.h"

namespace gleam::cli {

namespace {

constexpr const char* kAudioHelp =
    "Usage: gleamcast-cli audio MOVIE -o OUT.wav [--frames N]\n"
    "\n"
    "Plays a movie without pictures and writes its mixed sound (event, stream and button\n"
    "sounds, 44.1 kHz stereo, 16-bit) as a WAV file: one frame interval of sound for each\n"
    "frame played.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT.wav  the file to write (required)\n"
    "      --frames N        the sound of the first N frames; default every frame once\n"
    "  -h, --help            this text\n"
    "\n"
    "Example:\n"
    "  gleamcast-cli audio intro.swf -o intro.wav --frames 120\n";

}  // namespace

int AudioCommand(const std::vector<std::string>& words) {
  Arguments args(words, {{"output", 'o', true}, {"frames", 0, true}, {"help", 'h', false}});
  // Help is checked before a movie and an output are required, so "-h" alone works.
  if (args.Has("help")) {
    std::fputs(kAudioHelp, stdout);
    return kExitOk;
  }
  if (args.positional().size() != 1) throw UsageError("audio needs exactly one MOVIE");
  std::optional<std::string> output = args.Value("output");
  if (!output || output->empty()) throw UsageError("audio needs --output OUT.wav");
  // At most 1 << 24 = 16777216 frames.
  std::optional<long long> frames = args.Integer("frames", 1, 1 << 24);

  player::MoviePlayer player;
  player.SetSoundEnabled(true);
  LoadMovie(player, args.positional()[0]);
  // Without --frames, the movie's total frame count is used.
  const long long count = frames.value_or(player.TotalFrames());
  // Ticks count - 1 times: --frames 120 ticks 119 times, and --frames 1 does not tick at all.
  for (long long f = 1; f < count; ++f) player.Tick();
  try {
    media::WriteWav(*output, player.TakeSound());
  } catch (const media::MediaError& error) {
    throw CliError(error.what());
  }
  return kExitOk;
}

}  // namespace gleam::cli

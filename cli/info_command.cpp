/*
 * Prints a loaded movie's properties, sounds and video streams, either as aligned text or as one
 * JSON object on standard output. Both modes use the same values, read once from the player and
 * from SummariseMedia.
 */
#include <cstdio>

#include "cli/arguments.h"
#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/movie_capture.h"
#include "player/media/media_summary.h"

namespace gleam::cli {

namespace {

constexpr const char* kInfoHelp =
    "Usage: gleamcast-cli info [--json] MOVIE\n"
    "\n"
    "Shows a movie's size in pixels, frame count, frame rate, SWF version, compression,\n"
    "background colour, its sounds and video streams (format, rate, length), and whether the\n"
    "movie is cut short (it ends before its End tag or its declared length).\n"
    "\n"
    "Options:\n"
    "  -j, --json    one JSON object instead of text\n"
    "  -h, --help    this text\n"
    "\n"
    "Example:\n"
    "  gleamcast-cli info --json intro.swf\n";

}  // namespace

int InfoCommand(const std::vector<std::string>& words) {
  Arguments args(words, {{"json", 'j', false}, {"help", 'h', false}});
  if (args.Has("help")) {
    std::fputs(kInfoHelp, stdout);
    return kExitOk;
  }
  // The command takes exactly one movie; none or several is a usage error.
  if (args.positional().size() != 1) throw UsageError("info needs exactly one MOVIE");
  const std::string& path = args.positional()[0];
  player::MoviePlayer player;
  // The cut-short notice is not printed during loading; it is read back with CutShortNotice and
  // shown as a Note line or a cut_short key.
  LoadMovie(player, path, /*quiet_about_cut=*/true);
  const std::string cut = player.CutShortNotice();
  std::string compression = CompressionOf(path);
  std::string background = "#" + player.BGColor();
  // SummariseMedia works on the parsed movie and its frame rate, so it has to run after LoadMovie.
  const media::MediaSummary media = media::SummariseMedia(*player.ParsedMovie(), player.FrameRate());
  if (args.Has("json")) {
    std::string sounds, videos;
    for (const auto& s : media.sounds) {
      char line[256];
      // A comma is placed before every entry but the first, so the arrays need no trimming; string
      // fields pass through JsonString for quoting.
      std::snprintf(line, sizeof line,
                    "%s{\"kind\":\"%s\",\"id\":%d,\"format\":%s,\"rate\":%d,\"stereo\":%s,\"seconds\":%.3f}",
                    sounds.empty() ? "" : ",", s.kind.c_str(), s.id, JsonString(s.format).c_str(), s.rate,
                    s.stereo ? "true" : "false", s.seconds);
      sounds += line;
    }
    for (const auto& v : media.videos) {
      char line[256];
      std::snprintf(line, sizeof line, "%s{\"id\":%d,\"codec\":%s,\"width\":%d,\"height\":%d,\"frames\":%d}",
                    videos.empty() ? "" : ",", v.id, JsonString(v.codec).c_str(), v.width, v.height,
                    v.frames);
      videos += line;
    }
    // The cut_short key appears only when the movie is cut short; the temporary string it comes
    // from lasts until printf returns.
    std::printf(
        "{\"file\":%s,\"width\":%d,\"height\":%d,\"frames\":%d,\"frame_rate\":%g,\"version\":%d,"
        "\"compression\":%s,\"background\":%s,\"sounds\":[%s],\"videos\":[%s]%s}\n",
        JsonString(path).c_str(), player.FrameWidth(), player.FrameHeight(), player.TotalFrames(),
        player.FrameRate(), player.SwfVersion(), JsonString(compression).c_str(),
        JsonString(background).c_str(), sounds.c_str(), videos.c_str(),
        cut.empty() ? "" : (",\"cut_short\":" + JsonString(cut)).c_str());
  } else {
    std::printf("File:        %s\n", path.c_str());
    std::printf("Size:        %d x %d pixels\n", player.FrameWidth(), player.FrameHeight());
    std::printf("Frames:      %d\n", player.TotalFrames());
    std::printf("Frame rate:  %g frames per second\n", player.FrameRate());
    std::printf("Version:     SWF %d\n", player.SwfVersion());
    std::printf("Compression: %s\n", compression.c_str());
    std::printf("Background:  %s\n", background.c_str());
    if (!cut.empty()) std::printf("Note:        %s\n", cut.c_str());
    std::printf("Sounds:      %zu\n", media.sounds.size());
    for (const auto& s : media.sounds) {
      // A stream sound prints as "stream of sprite 5: ...", and any other kind as its kind word
      // followed by "sound" and its id.
      std::printf("  %s %s %d: %s, %d Hz, %s, %.2f s\n", s.kind.c_str(),
                  s.kind == "stream" ? "of sprite" : "sound", s.id, s.format.c_str(), s.rate,
                  s.stereo ? "stereo" : "mono", s.seconds);
    }
    std::printf("Videos:      %zu\n", media.videos.size());
    for (const auto& v : media.videos) {
      std::printf("  video %d: %s, %d x %d, %d frames\n", v.id, v.codec.c_str(), v.width, v.height, v.frames);
    }
  }
  return kExitOk;
}

}  // namespace gleam::cli

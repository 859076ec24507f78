// gleamcast-cli trace: trace lines on standard output and nothing else there; --clock for
// trace, render and convert.
#include "tests/cli/cli_fixture.h"

namespace gleam::cli_test {
namespace {

using test_support::SpriteWriter;
using test_support::SwfPlace;
using test_support::SwfWriter;

// Places a sprite at depth 1, then another character at the same depth without the move
// flag, which Flash Player refuses with a line in its log.
void WriteOccupiedDepthMovie(const std::string& path) {
  SwfWriter writer(40, 30, 12.0, 8);
  writer.DefineSprite(1, SpriteWriter().ShowFrame()).DefineSprite(2, SpriteWriter().ShowFrame());
  // Both PlaceObject2 calls fall in the first frame and use depth 1, and the second has no move
  // flag; the second ShowFrame adds an empty frame.
  writer.PlaceObject2(SwfPlace::New(1, 1)).PlaceObject2(SwfPlace::New(1, 2)).ShowFrame().ShowFrame();
  writer.Save(path);
}

TEST(CliTrace, WritesTheMovieLogToStandardOutputOnly) {
  GLEAMCAST_NEED_CLI();
  Workspace space("trace_log");
  WriteOccupiedDepthMovie(space.path("depth.swf"));
  // Asks for 3 frames of a 2-frame movie; the failing placement sits only in the first frame, so
  // the log line is expected once.
  const CliResult result =
      space.Run({"trace", "depth.swf", "--frames", "3", "--clock", "2001-02-03T04:05:06+05:45"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Warning: Failed to place object at depth 1.\n") << "once: the frame is placed once";
  // Standard error must be empty too, so a trace run prints no status or summary anywhere.
  EXPECT_EQ(result.err, "");
}

TEST(CliTrace, ClockAndFramesAreChecked) {
  GLEAMCAST_NEED_CLI();
  Workspace space("trace_clock");
  WriteTestMovie(space.path("movie.swf"), 2);
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* error_part;
  };
  // Valid clocks carry a zone (Z, or an offset with an optional fraction, including the leap day
  // of 2024); rejected ones lack a zone, name 29 February 2001 (not a leap year), use hour 24 or
  // are words.
  const std::vector<Case> cases = {
      {{"trace", "movie.swf", "--frames", "2", "--clock", "2001-02-03T04:05:06Z"}, 0, ""},
      {{"trace", "movie.swf", "--frames", "1", "--clock", "2024-02-29T23:59:59.250-03:30"}, 0, ""},
      {{"trace", "movie.swf", "--frames", "1", "--clock", "2001-02-03T04:05:06"}, 2, "--clock"},
      {{"trace", "movie.swf", "--frames", "1", "--clock", "2001-02-29T04:05:06Z"}, 2, "--clock"},
      {{"trace", "movie.swf", "--frames", "1", "--clock", "2001-02-03T24:05:06+01:00"}, 2, "--clock"},
      {{"trace", "movie.swf", "--frames", "1", "--clock", "yesterday"}, 2, "--clock"},
      {{"trace", "movie.swf"}, 2, "--frames"},
      {{"trace", "movie.swf", "--frames", "0"}, 2, "--frames"},
      {{"trace", "missing.swf", "--frames", "1"}, 1, "missing.swf"},
      {{"render", "movie.swf", "-o", "out.png", "--clock", "2001-02-03T04:05:06+05:45"}, 0, ""},
      {{"render", "movie.swf", "-o", "other.png", "--clock", "soon"}, 2, "--clock"},
      {{"convert", "movie.swf", "-f", "png", "-y", "-q", "--clock", "2001-02-03T04:05:06+05:45"}, 0, ""},
  };
  for (const Case& c : cases) {
    const CliResult result = space.Run(c.arguments);
    std::string shown;
    for (const std::string& word : c.arguments) shown += word + " ";
    EXPECT_EQ(result.status, c.status) << shown << result.err;
    // For successful cases `error_part` is empty, which `find` locates at position 0, so this
    // check passes whatever standard error holds.
    EXPECT_NE(result.err.find(c.error_part), std::string::npos) << shown << result.err;
    // Only `trace` is held to empty standard output on every case, failures included.
    if (c.arguments[0] == "trace") {
      EXPECT_EQ(result.out, "") << shown;
    }
  }
}

}  // namespace
}  // namespace gleam::cli_test

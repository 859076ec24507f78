/*
 * Checks how a movie that lacks its last bytes is reported. The cut-short notice must appear
 * exactly once per command. convert must fail only when the pictures it needs lack data. info must
 * show the notice as part of its output rather than on standard error. WriteCutMovie writes both
 * the whole movie and the cut one, and returns the notice text the commands are expected to print.
 */
#include <filesystem>

#include "tests/cli/cli_fixture.h"

namespace gleam::cli_test {
namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // Each search starts one past the last match, so overlapping matches are each counted.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The test movie with its last 40 bytes gone: its last frames are missing.
std::string WriteCutMovie(const Workspace& space, std::size_t* whole_size) {
  WriteTestMovie(space.path("whole.swf"));
  const std::string whole = ReadFile(space.path("whole.swf"));
  *whole_size = whole.size();
  // Binary mode keeps the movie's bytes unchanged. The returned notice gives both sizes, e.g. "960
  // of 1000 bytes" for a 1000-byte movie.
  std::ofstream(space.path("cut.swf"), std::ios::binary) << whole.substr(0, whole.size() - 40);
  return "the movie is cut short: " + std::to_string(whole.size() - 40) + " of " +
         std::to_string(whole.size()) + " bytes";
}

TEST(CliCutShort, SaidOnceAndConvertFailsWhenPicturesLackData) {
  GLEAMCAST_NEED_CLI();
  Workspace space("cut_short");
  std::size_t whole_size = 0;
  const std::string notice = WriteCutMovie(space, &whole_size);

  // The default run needs 7 pictures, more than the cut data holds, so it fails with status 1 but
  // keeps the GIF it made.
  const CliResult all = space.Run({"convert", "cut.swf", "-q"});
  EXPECT_EQ(all.status, 1) << all.err;
  EXPECT_EQ(Count(all.err, notice), 1u) << all.err;
  EXPECT_TRUE(Contains(all.err, "cut.swf: only ")) << all.err;
  EXPECT_TRUE(Contains(all.err, " of 7 pictures could be drawn from the movie's data")) << all.err;
  EXPECT_TRUE(std::filesystem::exists(space.path("cut.gif")));  // what could be made is kept

  // Three pictures fit within the data that remains, so this run succeeds, though the notice is
  // still printed once.
  const CliResult early = space.Run({"convert", "cut.swf", "--end", "3", "--yes", "-q"});
  EXPECT_EQ(early.status, 0) << early.err;
  EXPECT_EQ(Count(early.err, notice), 1u) << early.err;

  const CliResult whole = space.Run({"convert", "whole.swf", "-q"});
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_FALSE(Contains(whole.err, "cut short")) << whole.err;

  const CliResult render = space.Run({"render", "cut.swf", "-o", "first.png"});
  EXPECT_EQ(render.status, 0) << render.err;
  EXPECT_EQ(Count(render.err, notice), 1u) << render.err;

  const CliResult info = space.Run({"info", "cut.swf"});
  EXPECT_EQ(info.status, 0) << info.err;
  // info prints the notice as a Note line on standard output.
  EXPECT_TRUE(Contains(info.out, "Note:        " + notice)) << info.out;
  EXPECT_FALSE(Contains(info.err, "cut short")) << info.err;
  EXPECT_TRUE(Contains(space.Run({"info", "--json", "cut.swf"}).out, "\"cut_short\":\"" + notice + "\""));
  EXPECT_FALSE(Contains(space.Run({"info", "--json", "whole.swf"}).out, "cut_short"));
}

}  // namespace
}  // namespace gleam::cli_test

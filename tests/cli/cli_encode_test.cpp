/*
 * Checks the encode command, which builds an animated GIF from picture files. The first test gives
 * encode the BMP stills of a conversion with the same quality, delay and loop options, and
 * requires it to write the same bytes as the conversion's own GIF, with one job and with two. The
 * other tests check that pictures of different sizes, a missing picture and an existing output
 * file are refused. They also check that encode works from a copy of gleamcast-cli with no
 * gleamcast-cli-movie beside it, while the movie commands then fail.
 */
#include <filesystem>

#include "tests/cli/cli_fixture.h"

namespace gleam::cli_test {
namespace {

// The captured pictures of a conversion, saved as 24-bit BMP stills, make the same animated
// GIF through `encode` as the conversion itself.
TEST(CliEncode, SameBytesAsTheConversionOfTheSamePictures) {
  GLEAMCAST_NEED_CLI();
  for (const char* quality : {"general", "good", "best", "fine"}) {
    SCOPED_TRACE(quality);
    Workspace space(std::string("encode_") + quality);
    WriteTestMovie(space.path("clip.swf"));
    CliResult gif = space.Run({"convert", "clip.swf", "-Q", quality, "--delay", "0.2", "--no-loop", "-q"});
    ASSERT_EQ(gif.status, 0) << gif.err;
    CliResult stills = space.Run({"convert", "clip.swf", "-f", "bmp", "-q"});
    ASSERT_EQ(stills.status, 0) << stills.err;
    std::vector<std::string> arguments = {"encode", "-o",      "encoded.gif", "-Q",
                                          quality,  "--delay", "0.2",         "--no-loop"};
    // The default convert run writes seven stills, clip0 to clip6.
    for (int i = 0; i < 7; ++i) arguments.push_back("clip" + std::to_string(i) + ".bmp");
    for (const char* jobs : {"1", "2"}) {
      std::vector<std::string> with_jobs = arguments;
      // --yes is needed because the second pass finds the encoded.gif left by the first. The
      // output must not depend on the job count.
      with_jobs.insert(with_jobs.end(), {"--jobs", jobs, "--yes"});
      CliResult encoded = space.Run(with_jobs);
      ASSERT_EQ(encoded.status, 0) << encoded.err;
      EXPECT_EQ(ReadFile(space.path("encoded.gif")), ReadFile(space.path("clip.gif"))) << "jobs " << jobs;
    }
  }
}

TEST(CliEncode, RefusesMismatchedOrMissingPictures) {
  GLEAMCAST_NEED_CLI();
  Workspace space("encode_errors");
  WriteTestMovie(space.path("clip.swf"));
  // big.png gets the stage size, 48x36, which the error message below quotes.
  ASSERT_EQ(space.Run({"render", "clip.swf", "-o", "big.png"}).status, 0);
  ASSERT_EQ(space.Run({"render", "clip.swf", "-o", "small.png", "--size", "20x10"}).status, 0);
  CliResult mixed = space.Run({"encode", "big.png", "small.png", "-o", "out.gif"});
  EXPECT_EQ(mixed.status, 1);
  EXPECT_NE(mixed.err.find("small.png: is 20x10, the first picture is 48x36"), std::string::npos)
      << mixed.err;
  // Nothing is written when a picture is refused.
  EXPECT_FALSE(std::filesystem::exists(space.path("out.gif")));

  CliResult missing = space.Run({"encode", "big.png", "gone.png", "-o", "out.gif"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("gone.png: no such picture file"), std::string::npos) << missing.err;

  std::ofstream(space.path("exists.gif")) << "keep";
  // Without --yes or --no-clobber, the existing output is kept and the run fails.
  CliResult exists = space.Run({"encode", "big.png", "-o", "exists.gif"});
  EXPECT_EQ(exists.status, 1);
  EXPECT_EQ(ReadFile(space.path("exists.gif")), "keep");
}

// `encode` runs in gleamcast-cli itself; the movie commands run in gleamcast-cli-movie next to
// it, and a copy of gleamcast-cli without that program says so in one line.
TEST(CliEncode, RunsWithoutTheMovieProgram) {
  GLEAMCAST_NEED_CLI();
  Workspace space("encode_alone");
  WriteTestMovie(space.path("clip.swf"));
  // Rendered with the full program, since the lone copy cannot run render.
  ASSERT_EQ(space.Run({"render", "clip.swf", "-o", "frame.png"}).status, 0);
  std::filesystem::create_directories(space.path("alone"));
  const std::string copy = space.path("alone/gleamcast-cli");
  // The copy sits alone in its folder, so no movie program is found next to it.
  std::filesystem::copy_file(CliPath(), copy);

  // The second argument to Run picks the program to start.
  CliResult encoded = space.Run({"encode", "frame.png", "-o", "out.gif", "-q"}, copy);
  EXPECT_EQ(encoded.status, 0) << encoded.err;
  EXPECT_TRUE(std::filesystem::exists(space.path("out.gif")));

  CliResult info = space.Run({"info", "clip.swf"}, copy);
  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(info.err.rfind("gleamcast-cli: cannot start ", 0), 0u) << info.err;
  EXPECT_NE(info.err.find("alone/gleamcast-cli-movie: No such file or directory\n"), std::string::npos) << info.err;
}

}  // namespace
}  // namespace gleam::cli_test

/*
 * Tests the output-file helpers: an OutputFile collects bytes through Stream() and they appear at
 * the target only on Commit, WriteOutputFile writes a whole buffer in one call, and
 * FindStrayTemporaryFiles picks out the hidden .partial files left beside outputs. The last test
 * checks that the Setup.ini and key-store writers rewrite the file a link names and throw when a
 * write fails.
 */
#include "platform/files/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/ini_profile.h"
#include "platform/platform_error.h"
#include "platform/user_store.h"
#include "tests/platform/scoped_home.h"
#include "tests/support/output_targets.h"

namespace gleam::platform {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(OutputFileTest, EveryKindOfTarget) {
  test_support::ExpectSafeOutputAtEveryTarget(
      "out.bin", [](const fs::path& path) { WriteOutputFile(path, std::string_view("the new bytes\n")); });
}

TEST(OutputFileTest, StreamedOutputIsInvisibleUntilCommittedAndAFailedStreamSaysWhy) {
  testing::ScopedHome home;
  const fs::path out = home.root() / "streamed.bin";
  {
    OutputFile file(out);
    file.Stream() << std::string(300000, 'a');  // more than the stream's buffer
    // Even with more written than the buffer holds, the target does not exist before Commit.
    EXPECT_FALSE(fs::exists(out));
    file.Commit();
  }
  EXPECT_EQ(fs::file_size(out), 300000u);
  {
    OutputFile abandoned(out);  // an error before Commit: the old file stays
    abandoned.Stream() << "half";
  }
  EXPECT_EQ(fs::file_size(out), 300000u);
  // Only home and tmp from ScopedHome and the committed file remain, so neither the commit nor the
  // abandoned output leaves a temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(home.root()), fs::directory_iterator()),
            3);  // home, tmp, out

  // Writes to /dev/full fail for lack of space, so the stream goes bad, stream_error() carries the
  // system's message and Commit throws PlatformError.
  if (fs::exists("/dev/full")) {
    OutputFile full("/dev/full");
    full.Stream() << std::string(100000, 'b');
    EXPECT_FALSE(full.Stream());
    EXPECT_NE(full.stream_error().find("No space left on device"), std::string::npos);
    EXPECT_THROW(full.Commit(), PlatformError);
  }
}

TEST(OutputFileTest, NewFilesTakeTheirModeFromTheUmask) {
  testing::ScopedHome home;
  // With umask 027 a new file gets 0666 & ~027 = 0640; the old mask is put back at once so later
  // tests are unaffected.
  const mode_t old_mask = ::umask(027);
  WriteOutputFile(home.root() / "masked", std::string_view("x"));
  ::umask(old_mask);
  struct stat status {};
  ASSERT_EQ(::stat((home.root() / "masked").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(OutputFileTest, FindsOnlyTheTemporaryFilesOfStoppedRunsForTheOutputs) {
  testing::ScopedHome home;
  // Only names shaped as a leading dot, the output name, a dot, six letters or digits and .partial
  // count; the rest differ in output name, part length, a hyphen, the suffix or the missing
  // leading dot.
  for (const char* name : {".movie.gif.Ab12Cd.partial", ".movie7.png.000000.partial",
                           ".other.gif.Ab12Cd.partial", "movie.gif.partial", ".movie.gif.Ab1.partial",
                           ".movie.gif.Ab1-2C.partial", ".movie.gif.Ab12Cd.part", "movie.gif"}) {
    std::ofstream(home.root() / name) << "x";
  }
  const auto names = [&](std::string_view prefix) {
    std::vector<std::string> found;
    // The predicate is handed the output name taken from each candidate, so movie7.png matches the
    // prefix movie but not movie.gif.
    const auto starts_with_prefix = [&](std::string_view output) { return output.starts_with(prefix); };
    for (const fs::path& path : FindStrayTemporaryFiles(home.root(), starts_with_prefix)) {
      found.push_back(path.filename());
    }
    return found;
  };
  EXPECT_EQ(names("movie.gif"), std::vector<std::string>{".movie.gif.Ab12Cd.partial"});
  EXPECT_EQ(names("movie"),
            (std::vector<std::string>{".movie.gif.Ab12Cd.partial", ".movie7.png.000000.partial"}));
  EXPECT_TRUE(names("absent").empty());
  // A missing folder gives an empty list rather than an error.
  EXPECT_TRUE(
      FindStrayTemporaryFiles(home.root() / "no-such-folder", [](std::string_view) { return true; }).empty());
}

// Setup.ini and the key store are rewritten whole; through a link they change the file the
// link names, and a failed write keeps the old file.
TEST(OutputFileTest, SettingsFilesFollowLinksAndSurviveFailedWrites) {
  testing::ScopedHome home;
  const fs::path real = home.root() / "real.ini";
  std::ofstream(real) << "[Setup]\nOutputDir=/old\n";
  fs::create_symlink(real, home.root() / "Setup.ini");
  WriteProfileString(home.root() / "Setup.ini", "Setup", "OutputFormat", "3");
  EXPECT_TRUE(fs::is_symlink(home.root() / "Setup.ini"));
  EXPECT_EQ(Read(real), "[Setup]\nOutputDir=/old\nOutputFormat=3\n");

  // The link's target does not exist yet; the store's first write creates it as the file the link
  // names.
  fs::create_symlink(home.root() / "real-store", home.root() / "store-link");
  UserKeyStore store(home.root() / "store-link");
  store.SetString("SOFTWARE\\Key", "Name", "value");
  EXPECT_TRUE(fs::is_symlink(home.root() / "store-link"));
  EXPECT_NE(Read(home.root() / "real-store").find("value"), std::string::npos);

  if (fs::exists("/dev/full")) {
    EXPECT_THROW(WriteProfileString("/dev/full", "Setup", "OutputFormat", "3"), PlatformError);
    EXPECT_THROW(UserKeyStore("/dev/full").SetString("SOFTWARE\\Key", "Name", "v"), PlatformError);
  }
}

}  // namespace
}  // namespace gleam::platform

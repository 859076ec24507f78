/*
 * Checks that writing an image file either succeeds completely or throws ImagingError, leaving no
 * partial or temporary file behind, and that the writer is chosen from the file extension in any
 * letter case. Failures are provoked by a full device, a missing parent folder, a folder in the
 * target's place, missing or unknown extensions and a folder without write permission.
 */
#include "imaging/file_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "imaging/image_file.h"
#include "tests/imaging/test_pictures.h"
#include "tests/support/output_targets.h"

namespace gleam::imaging {
namespace {

namespace fs = std::filesystem;

// Counts every entry in a folder, hidden ones included, so any temporary file a write left behind
// is counted too.
std::size_t EntriesIn(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(FileOutput, FailedWritesRaiseAndLeaveNoFileBehind) {
  testing::TemporaryFolder folder;
  const Bitmap picture = testing::GradientPicture(16, 16);
  const FileParameters parameters;
  // On Linux /dev/full can be opened but fails every write for lack of space, so the writer itself
  // has to notice that the write failed.
  if (fs::exists("/dev/full")) {
    EXPECT_THROW(WriteImageFile("/dev/full", picture, parameters, ImageFileFormat::kBmp), ImagingError);
    EXPECT_TRUE(fs::is_character_file("/dev/full"));  // written in place, never replaced
  }
  EXPECT_THROW(WriteImageFile(folder.File("missing/out.png"), picture, parameters), ImagingError);
  fs::create_directory(folder.File("taken.bmp"));
  EXPECT_THROW(WriteImageFile(folder.File("taken.bmp"), picture, parameters), ImagingError);
  EXPECT_THROW(WriteImageFile(folder.File("no-extension"), picture, parameters), ImagingError);
  EXPECT_THROW(WriteImageFile(folder.File("unknown.xyz"), picture, parameters), ImagingError);
  EXPECT_EQ(EntriesIn(folder.path()), 1u);  // only the folder made above

  if (::geteuid() != 0) {  // permissions do not stop the superuser
    const fs::path locked = folder.path() / "locked";
    fs::create_directory(locked);
    // Read and execute without write let the folder be entered and listed, but no output or
    // temporary file can be created in it.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(WriteImageFile((locked / "out.jpg").string(), picture, parameters), ImagingError);
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(EntriesIn(locked), 0u);
  }
}

TEST(FileOutput, ReplacesAnExistingFileWholeAndLeavesNoTemporaryFiles) {
  testing::TemporaryFolder folder;
  const std::string path = folder.File("out.bin");
  // The second content is far shorter than the first, so a replacement that did not truncate would
  // leave 99997 stale bytes and fail the equality check below.
  const std::vector<std::uint8_t> first(100000, 1), second = {1, 2, 3};
  WriteFileAtomically(path, first);
  WriteFileAtomically(path, second);
  EXPECT_EQ(ReadWholeFile(path), second);
  EXPECT_EQ(EntriesIn(folder.path()), 1u);
  EXPECT_THROW(ReadWholeFile(folder.File("absent")), ImagingError);
}

TEST(FileOutput, EveryStillWriterAtEveryKindOfTarget) {
  const Bitmap picture = testing::GradientPicture(12, 10);
  const FileParameters parameters;
  // One extension per still writer, each run through every kind of target the shared helper sets
  // up; SCOPED_TRACE names the extension in any failure.
  for (const char* name : {"out.png", "out.jpg", "out.bmp", "out.gif", "out.tif", "out.tga", "out.pcx",
                           "out.ico", "out.ppm", "out.jp2", "out.dcx"}) {
    SCOPED_TRACE(name);
    test_support::ExpectSafeOutputAtEveryTarget(
        name, [&](const fs::path& path) { WriteImageFile(path.string(), picture, parameters); });
  }
}

TEST(FileOutput, ChoosesTheWriterByExtensionWhateverTheCase) {
  struct Case {
    const char* name;
    std::optional<ImageFileFormat> format;
  };
  // Upper and mixed case extensions pick the same writer as lower case. A dot in a folder name, a
  // trailing dot and a name without a dot give no format.
  for (const Case& c :
       {Case{"a.JPG", ImageFileFormat::kJpeg}, Case{"a.jpeg", ImageFileFormat::kJpeg},
        Case{"a.gif", ImageFileFormat::kGif}, Case{"a.Tif", ImageFileFormat::kTiff},
        Case{"a.pcx", ImageFileFormat::kPcx}, Case{"a.png", ImageFileFormat::kPng},
        Case{"a.bmp", ImageFileFormat::kBmp}, Case{"a.tga", ImageFileFormat::kTarga},
        Case{"a.pxm", ImageFileFormat::kPxm}, Case{"a.ppm", ImageFileFormat::kPpm},
        Case{"a.pgm", ImageFileFormat::kPgm}, Case{"a.pbm", ImageFileFormat::kPbm},
        Case{"a.jp2", ImageFileFormat::kJp2}, Case{"a.j2k", ImageFileFormat::kJ2k},
        Case{"a.dcx", ImageFileFormat::kDcx}, Case{"a.ico", ImageFileFormat::kIcon},
        Case{"dir.png/file", std::nullopt}, Case{"a.", std::nullopt}, Case{"plain", std::nullopt}}) {
    EXPECT_EQ(FormatForExtension(c.name), c.format) << c.name;
  }
}

}  // namespace
}  // namespace gleam::imaging

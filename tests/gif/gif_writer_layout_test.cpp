/*
 * Checks the bytes TGIFImage writes: the signature, the packed bytes of the screen and image
 * descriptors, padded colour tables, extension blocks, progress events, and failure handling for
 * streams and files. Offsets are fixed: 6 signature bytes and 7 screen bytes make 13. A global
 * table follows if present, then each frame's extensions, descriptor, table and data. Many files
 * are also decoded with giflib to show that another reader accepts them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "converter/gif/gif_image.h"
#include "tests/gif/gif_test_frames.h"
#include "tests/gif/giflib_reader.h"
#include "tests/support/output_targets.h"

namespace gleam::gif {
namespace {

using testing::AddIndexedFrame;
using testing::Bytes;
using testing::DistinctPalette;
using testing::Save;

TEST(GifWriterLayout, OnePixelDocumentByteForByte) {
  TGIFImage image;
  AddIndexedFrame(image, 1, 1, {{0, 0, 0}, {255, 255, 255}}, {0});
  // Screen 1x1 with packed 0, meaning no global table. Descriptor 0x2C at 0,0, size 1x1, packed
  // 0x80 for a 2-entry local table. Then minimum code size 2 and one 2-byte sub-block holding
  // clear code 4, index 0 and end code 5, each 3 bits, packed low bit first, followed by a 0
  // terminator and the 0x3B trailer.
  const std::string expected = "GIF87a" + Bytes({1, 0, 1, 0, 0x00, 0, 0}) +            // screen
                               Bytes({0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x80}) +           // descriptor
                               Bytes({0, 0, 0, 255, 255, 255}) +                       // local table
                               Bytes({0x02, 0x02, 0x44, 0x01, 0x00}) + Bytes({0x3B});  // data, trailer
  EXPECT_EQ(Save(image), expected);
}

TEST(GifWriterLayout, VersionFollowsTheFrames) {
  enum Change {
    kNothing,
    kControlExtension,
    kSortedLocal,
    kSortedGlobalOnly,
    kExtensionOnSecondFrame,
    kComment
  };
  struct Case {
    Change change;
    const char* signature;
  };
  // 89a is chosen by any frame extension, even one on the second frame, or by a sorted local
  // table. A sorted global table with an aspect ratio keeps 87a.
  for (const Case c : {Case{kNothing, "GIF87a"}, Case{kControlExtension, "GIF89a"},
                       Case{kSortedLocal, "GIF89a"}, Case{kSortedGlobalOnly, "GIF87a"},
                       Case{kExtensionOnSecondFrame, "GIF89a"}, Case{kComment, "GIF89a"}}) {
    SCOPED_TRACE(c.change);
    TGIFImage image;
    TGIFSubImage& first = AddIndexedFrame(image, 2, 1, DistinctPalette(2), {0, 1});
    TGIFSubImage& second = AddIndexedFrame(image, 2, 1, DistinctPalette(2), {1, 0});
    switch (c.change) {
      case kNothing: break;
      case kControlExtension:
        first.FrameExtensions().Add(std::make_unique<TGIFGraphicControlExtension>(first));
        break;
      case kSortedLocal: first.LocalColors().SetSorted(true); break;
      case kSortedGlobalOnly:
        image.GlobalColors().Assign(DistinctPalette(2));
        image.GlobalColors().SetSorted(true);
        image.Header().SetAspectRatio(49);
        break;
      case kExtensionOnSecondFrame:
        second.FrameExtensions().Add(std::make_unique<TGIFAppExtNSLoop>(second));
        break;
      case kComment: first.FrameExtensions().Add(std::make_unique<TGIFCommentExtension>(first)); break;
    }
    EXPECT_EQ(Save(image).substr(0, 6), c.signature);
  }
}

TEST(GifWriterLayout, LocalTablesArePaddedToAPowerOfTwo) {
  struct Case {
    int colors;
    int packed;
    int written_entries;
    int min_code_size;
  };
  for (const Case c : {Case{1, 0x80, 2, 2}, Case{2, 0x80, 2, 2}, Case{3, 0x81, 4, 2}, Case{5, 0x82, 8, 3},
                       Case{129, 0x87, 256, 8}, Case{216, 0x87, 256, 8}, Case{256, 0x87, 256, 8}}) {
    SCOPED_TRACE(c.colors);
    TGIFImage image;
    AddIndexedFrame(image, 1, 1, DistinctPalette(c.colors), {0});
    const std::string file = Save(image);
    // With no global table the descriptor starts at 13, its packed byte at +9 and the table at
    // +10. The size bits are log2(entries) - 1, so 3 colours pad to 4 entries and give 0x81.
    EXPECT_EQ(static_cast<std::uint8_t>(file[13 + 9]), c.packed);
    const std::string table = file.substr(13 + 10, 3 * c.written_entries);
    EXPECT_EQ(table.substr(0, 3), Bytes({0, 255, 0}));
    // Entries past the palette are written as zero bytes.
    EXPECT_EQ(table.substr(3 * c.colors), std::string(3 * (c.written_entries - c.colors), '\0'));
    // The minimum code size is the table's bit count but never below 2: 5 colours give 3, while 1
    // or 2 colours give 2.
    EXPECT_EQ(static_cast<std::uint8_t>(file[13 + 10 + 3 * c.written_entries]), c.min_code_size)
        << "minimum code size";
    EXPECT_NO_THROW(testing::DecodeWithGiflib(file));
  }
}

TEST(GifWriterLayout, ScreenDescriptorPackedByte) {
  struct Case {
    const char* name;
    int global_colors;
    bool global_sorted;
    int local_colors;
    int packed;
  };
  for (const Case c : {Case{"shared sorted table", 216, true, 0, 0xFF},
                       Case{"unsorted global", 2, false, 0, 0x80}, Case{"local only", 0, false, 2, 0x00},
                       Case{"local 16", 0, false, 16, 0x33}, Case{"no tables at all", 0, false, 0, 0x77},
                       // A global table smaller than a local one: the size bits describe the
                       // global table that follows; the resolution the largest table.
                       Case{"global 4, local 16", 4, false, 16, 0xB1}}) {
    SCOPED_TRACE(c.name);
    TGIFImage image;
    if (c.global_colors > 0) {
      image.GlobalColors().Assign(DistinctPalette(c.global_colors));
      image.GlobalColors().SetSorted(c.global_sorted);
    }
    AddIndexedFrame(image, 1, 1, DistinctPalette(c.local_colors), {0});
    const std::string file = Save(image);
    // Bit 7 flags a global table, bits 4 to 6 hold resolution minus 1, bit 3 marks sorting and
    // bits 0 to 2 hold the table size. 0xB1 is the flag, resolution 3 for the 16-entry local
    // table, and size 1 for 4 global entries.
    EXPECT_EQ(static_cast<std::uint8_t>(file[10]), c.packed);
    EXPECT_EQ(image.Header().PackedFields(), c.packed);
    // A file with no colour table at all is not decoded.
    if (c.global_colors > 0 || c.local_colors > 0) {
      EXPECT_NO_THROW(testing::DecodeWithGiflib(file));
    }
  }
}

TEST(GifWriterLayout, GlobalTableIsPaddedAndFramesWithoutLocalTableUseIt) {
  TGIFImage image;
  image.GlobalColors().Assign(DistinctPalette(3));
  TGIFSubImage& frame = AddIndexedFrame(image, 2, 1, {}, {3, 1});
  frame.SetPackedFields(0xFF);  // only the interlace and reserved bits survive
  const std::string file = Save(image);
  // Three global colours pad to four, ending in a zero entry; index 3 lies in that padding and
  // still reads back as 3.
  EXPECT_EQ(file.substr(13, 12), Bytes({0, 255, 0, 1, 254, 7, 2, 253, 14, 0, 0, 0}));
  // The descriptor starts at 25 (13 + 12). With no local table, only interlace 0x40 and reserved
  // 0x18 remain of 0xFF, giving 0x58.
  EXPECT_EQ(static_cast<std::uint8_t>(file[13 + 12 + 9]), 0x58);
  const testing::DecodedGif decoded = testing::DecodeWithGiflib(file);
  EXPECT_EQ(decoded.global_colors.size(), 4u);
  EXPECT_TRUE(decoded.frames[0].interlaced);
  EXPECT_EQ(decoded.frames[0].indices, (std::vector<std::uint8_t>{3, 1}));
}

TEST(GifWriterLayout, EmptyFrameWritesOnlyItsExtensions) {
  TGIFImage image;
  AddIndexedFrame(image, 1, 1, DistinctPalette(2), {1});
  auto empty = std::make_unique<TGIFSubImage>(image);
  auto& control = empty->FrameExtensions().Add(std::make_unique<TGIFGraphicControlExtension>(*empty));
  control.SetDelayHundredths(0x0102);
  image.AddFrame(std::move(empty));
  const std::string file = Save(image);
  // An empty frame writes no descriptor or data, only its control block, with delay 0x0102 stored
  // low byte first as 02 01, and then the trailer follows.
  EXPECT_EQ(file.substr(file.size() - 9), Bytes({0x21, 0xF9, 0x04, 0x00, 0x02, 0x01, 0x00, 0x00, 0x3B}));
}

TEST(GifWriterLayout, ExtensionBlocks) {
  TGIFImage image;
  TGIFSubImage& frame = AddIndexedFrame(image, 1, 1, DistinctPalette(2), {0});
  auto& loop = frame.FrameExtensions().Add(std::make_unique<TGIFAppExtNSLoop>(frame));
  auto& control = frame.FrameExtensions().Add(std::make_unique<TGIFGraphicControlExtension>(frame));
  control.SetDelayHundredths(300);
  control.SetDisposalMethod(9);  // masked to 1
  control.SetUserInputFlag(true);
  control.SetTransparentIndex(1);
  control.SetTransparentColorFlag(true);
  auto& comment = frame.FrameExtensions().Add(std::make_unique<TGIFCommentExtension>(frame));
  comment.Text() = {std::string(300, 'a'), "", "ok"};

  const std::string loop_bytes =
      Bytes({0x21, 0xFF, 0x0B}) + "NETSCAPE2.0" + Bytes({0x03, 0x01, 0x00, 0x00, 0x00});
  ASSERT_EQ(loop_bytes.size(), 19u);
  // Packed 0x07 is disposal 1 shifted to 0x04, user input 0x02 and transparency 0x01; delay 300 is
  // 0x012C, written as 2C 01.
  const std::string control_bytes = Bytes({0x21, 0xF9, 0x04, 0x07, 0x2C, 0x01, 0x01, 0x00});
  // Each comment line gets its own sub-blocks of up to 255 bytes: 300 characters split into 255 +
  // 45, the empty line writes nothing, and one terminator ends the block.
  const std::string comment_bytes = Bytes({0x21, 0xFE, 255}) + std::string(255, 'a') + Bytes({45}) +
                                    std::string(45, 'a') + Bytes({2}) + "ok" + Bytes({0});
  std::string file = Save(image);
  EXPECT_EQ(file.substr(13, loop_bytes.size() + control_bytes.size() + comment_bytes.size()),
            loop_bytes + control_bytes + comment_bytes);

  loop.SetLoopCount(5);
  loop.SetLoadBufferSize(0x01020304);
  file = Save(image);
  // Setting a buffer size adds a second sub-block, id 2 and then 0x01020304 low byte first, after
  // loop count 5 written as 05 00.
  EXPECT_EQ(file.substr(13, 25),
            Bytes({0x21, 0xFF, 0x0B}) + "NETSCAPE2.0" +
                Bytes({0x03, 0x01, 0x05, 0x00, 0x05, 0x02, 0x04, 0x03, 0x02, 0x01, 0x00}));

  const testing::DecodedGif decoded = testing::DecodeWithGiflib(file);
  ASSERT_EQ(decoded.frames.size(), 1u);
  EXPECT_EQ(decoded.frames[0].extensions.size(), 3u);
}

TEST(GifWriterLayout, NoFramesIsAnUnsupportedVersionAndWritesNothing) {
  TGIFImage image;
  std::ostringstream stream;
  try {
    image.SaveToStream(stream);
    FAIL() << "no exception";
  } catch (const GIFException& error) {
    EXPECT_STREQ(error.what(), "Unsupported GIF version");
  }
  // The version check fails before any byte reaches the stream.
  EXPECT_TRUE(stream.str().empty());
}

TEST(GifWriterLayout, SavingReportsProgressPerFrame) {
  TGIFImage image;
  for (int i = 0; i < 4; ++i) AddIndexedFrame(image, 1, 1, DistinctPalette(2), {0});
  std::vector<std::pair<TProgressStage, int>> seen;
  image.OnProgress = [&](const TGIFImage&, TProgressStage stage, int percent, const std::string& message) {
    EXPECT_EQ(message, "Saving...");
    seen.emplace_back(stage, percent);
  };
  Save(image);
  using S = TProgressStage;
  // Four frames report 25 percent each, between a start at 0 and an end at 100.
  EXPECT_EQ(seen, (std::vector<std::pair<S, int>>{{S::psStarting, 0},
                                                  {S::psRunning, 25},
                                                  {S::psRunning, 50},
                                                  {S::psRunning, 75},
                                                  {S::psRunning, 100},
                                                  {S::psEnding, 100}}));
}

TEST(GifWriterLayout, EncoderFailureEndsProgressWithZero) {
  TGIFImage image;
  // Index 7 lies outside the 2-entry table, so encoding throws, and the end event reports 0.
  AddIndexedFrame(image, 1, 1, DistinctPalette(2), {7});
  int last_percent = -1;
  image.OnProgress = [&](const TGIFImage&, TProgressStage stage, int percent, const std::string&) {
    if (stage == TProgressStage::psEnding) last_percent = percent;
  };
  EXPECT_THROW(Save(image), GIFException);
  EXPECT_EQ(last_percent, 0);
}

class GifWriterFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The seed and test name make the directory unique per test; it is emptied before the test and
    // removed after it.
    directory_ = std::filesystem::temp_directory_path() /
                 ("gif_writer_file_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  static std::string Read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  std::filesystem::path directory_;
};

TEST_F(GifWriterFile, SaveToFileWritesTheStreamBytesAndReplacesAnOldFile) {
  TGIFImage image;
  AddIndexedFrame(image, 3, 2, DistinctPalette(4), {0, 1, 2, 3, 2, 1});
  const auto path = directory_ / "out.gif";
  std::ofstream(path) << "old content that is longer than nothing";
  image.SaveToFile(path);
  EXPECT_EQ(Read(path), Save(image));
  // A single directory entry shows that no temporary file is left beside the result.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory_), {}), 1);
}

TEST_F(GifWriterFile, FailedSaveKeepsTheOldFileAndLeavesNoPartialFile) {
  TGIFImage image;
  AddIndexedFrame(image, 2, 1, DistinctPalette(2), {0, 1});
  AddIndexedFrame(image, 2, 1, DistinctPalette(2), {0, 5});  // index outside its table
  const auto path = directory_ / "out.gif";
  std::ofstream(path) << "previous picture";
  EXPECT_THROW(image.SaveToFile(path), GIFException);
  // The throwing second frame leaves the earlier content in place, with no partial file beside it.
  EXPECT_EQ(Read(path), "previous picture");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory_), {}), 1);
}

TEST_F(GifWriterFile, UncreatableFileFails) {
  TGIFImage image;
  AddIndexedFrame(image, 1, 1, DistinctPalette(2), {0});
  EXPECT_THROW(image.SaveToFile(directory_ / "missing" / "out.gif"), GIFException);
}

TEST(GifWriterTargets, SaveToFileAtEveryKindOfTarget) {
  TGIFImage image;
  AddIndexedFrame(image, 3, 2, DistinctPalette(4), {0, 1, 2, 3, 2, 1});
  test_support::ExpectSafeOutputAtEveryTarget(
      "out.gif", [&](const std::filesystem::path& path) { image.SaveToFile(path); });
}

TEST(GifWriterStream, FailingStreamIsReported) {
  TGIFImage image;
  AddIndexedFrame(image, 1, 1, DistinctPalette(2), {0});
  std::ostringstream stream;
  // A stream that has already failed before saving makes the writer throw with a write error.
  stream.setstate(std::ios::badbit);
  try {
    image.SaveToStream(stream);
    FAIL() << "no exception";
  } catch (const GIFException& error) {
    EXPECT_STREQ(error.what(), "Failed to write GIF data");
  }
}

}  // namespace
}  // namespace gleam::gif

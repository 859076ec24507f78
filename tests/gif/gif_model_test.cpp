/*
 * Exercises the in-memory GIF model: colour tables, graphic control extensions, frames and the
 * document that owns them. Tests build a TGIFImage, add frames with AddIndexedFrame and then check
 * getters, GIFException messages and warnings. The image passes each warning to its
 * WarningHandler, and WarningLog records them in order, so the log must exist before the calls
 * whose warnings a test checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/gif/gif_image.h"
#include "tests/gif/gif_test_frames.h"

namespace gleam::gif {
namespace {

using testing::AddIndexedFrame;
using testing::DistinctPalette;

// Collects the warnings a document reports.
struct WarningLog {
  // The handler keeps a pointer to this log, so the log must outlive every call that can warn.
  explicit WarningLog(TGIFImage& image) {
    image.WarningHandler = [this](const TGIFImage&, int severity, const std::string& message) {
      // A warning with any severity other than 1 fails the running test.
      EXPECT_EQ(severity, 1);
      messages.push_back(message);
    };
  }
  std::vector<std::string> messages;
};

// Entries 3 and 9 share a colour: an unsorted search finds 9 and a sorted one finds 3.
// AppendUniqueColor returns an existing match without touching Sorted, while a new colour lands at
// 12, the old count, and clears Sorted.
TEST(GifColorMap, FindColorScansFromTheEndUnlessSorted) {
  TGIFColorMap map;
  imaging::Palette palette = DistinctPalette(12);
  palette[3] = palette[9] = {10, 20, 30};
  map.Assign(palette);
  EXPECT_EQ(map.FindColor({10, 20, 30}), 9);
  map.SetSorted(true);
  EXPECT_EQ(map.FindColor({10, 20, 30}), 3);
  EXPECT_EQ(map.FindColor({1, 2, 3}), -1);
  EXPECT_EQ(map.AppendUniqueColor({10, 20, 30}), 3);
  EXPECT_TRUE(map.Sorted());
  EXPECT_EQ(map.AppendUniqueColor({1, 2, 3}), 12);
  EXPECT_FALSE(map.Sorted()) << "appending clears Sorted";
}

// Reading an empty table throws, and so does adding a 257th colour. Colors(300) only warns and
// returns black, Delete(-1) warns and does nothing, and Delete(255) removes the last entry.
TEST(GifColorMap, OverflowEmptyAndInvalidIndex) {
  TGIFImage image;
  WarningLog log(image);
  TGIFColorMap& map = image.GlobalColors();
  try {
    map.Colors(0);
    FAIL() << "no exception";
  } catch (const GIFException& error) {
    EXPECT_STREQ(error.what(), "Color table is empty");
  }
  for (int i = 0; i < 256; ++i) EXPECT_EQ(map.AppendColor({static_cast<std::uint8_t>(i), 0, 0}), i);
  try {
    map.AppendColor({1, 1, 1});
    FAIL() << "no exception";
  } catch (const GIFException& error) {
    EXPECT_STREQ(error.what(), "Color table overflow");
  }
  EXPECT_EQ(map.Colors(300), (imaging::Rgb{0, 0, 0}));
  map.Delete(-1);
  map.Delete(255);
  EXPECT_EQ(map.Count(), 255);
  EXPECT_EQ(log.messages, (std::vector<std::string>{"Invalid color index", "Invalid color index"}));
}

TEST(GifColorMap, BitsPerPixelAndCapacity) {
  // The bit count is the smallest b with 2^b at least the count, except that 0 gives 0 and 1 gives
  // 1: 5 colours need 3 bits, since 4 < 5 <= 8.
  const std::vector<std::pair<int, int>> bits = {{0, 0},  {1, 1},  {2, 1},   {3, 2},   {4, 2},   {5, 3},
                                                 {8, 3},  {9, 4},  {128, 7}, {129, 8}, {216, 8}, {256, 8}};
  for (const auto& [count, expected] : bits) EXPECT_EQ(TGIFColorMap::BitsPerPixelFor(count), expected) << count;
  // Capacity is at least 16 and at most 256; a request of 216 gives 224, which is not a power of
  // two.
  const std::vector<std::pair<int, int>> capacities = {{0, 16}, {16, 16}, {17, 32}, {33, 64}, {216, 224}, {300, 256}};
  TGIFColorMap map;
  for (const auto& [requested, expected] : capacities) {
    map.SetCapacity(requested);
    EXPECT_EQ(map.Capacity(), expected) << requested;
  }
}

TEST(GifColorMap, DibColorsAreBlueGreenRedQuads) {
  TGIFColorMap map;
  const std::uint8_t quads[] = {1, 2, 3, 0, 4, 5, 6, 0};
  // DIB entries are blue, green, red, reserved, so the quad 1,2,3,0 becomes red 3, green 2, blue
  // 1.
  map.ImportDIBColors(quads, 2);
  EXPECT_EQ(map.ToPalette(), (imaging::Palette{{3, 2, 1}, {6, 5, 4}}));
  EXPECT_EQ(TGIFColorMap::ColorValue({0x11, 0x22, 0x33}), 0x332211u);
}

// With 216 local entries, 215 is the last valid index; 250 is stored as 0 and logs one warning.
TEST(GifGraphicControl, TransparentIndexOutsideTheActiveTableWarnsAndStoresZero) {
  TGIFImage image;
  WarningLog log(image);
  TGIFSubImage& frame = AddIndexedFrame(image, 1, 1, DistinctPalette(216), {0});
  auto& control = frame.FrameExtensions().Add(std::make_unique<TGIFGraphicControlExtension>(frame));
  control.SetTransparentIndex(215);
  EXPECT_EQ(control.TransparentIndex(), 215);
  EXPECT_TRUE(log.messages.empty());
  control.SetTransparentIndex(250);
  EXPECT_EQ(control.TransparentIndex(), 0);
  EXPECT_EQ(log.messages, std::vector<std::string>{"Invalid color index"});
}

TEST(GifGraphicControl, LinksToItsFrameAndUnlinksWhenDeleted) {
  TGIFImage image;
  TGIFSubImage& frame = AddIndexedFrame(image, 1, 1, DistinctPalette(2), {0});
  auto first = std::make_unique<TGIFGraphicControlExtension>(frame);
  auto second = std::make_unique<TGIFGraphicControlExtension>(frame);
  // Construction alone links the first extension as the frame's control extension. The second one
  // made does not replace it, and the list stays empty until Add.
  EXPECT_EQ(frame.ControlExtension(), first.get());
  EXPECT_TRUE(frame.FrameExtensions().Empty()) << "the creator appends it";
  auto& control = frame.FrameExtensions().Add(std::move(first));
  frame.FrameExtensions().Add(std::move(second));

  control.SetTransparentColorFlag(true);
  EXPECT_TRUE(frame.HasTransparency());
  control.SetTransparentColorFlag(false);
  EXPECT_FALSE(frame.HasTransparency());
  control.SetTransparentColorFlag(true);
  control.SetDisposalMethod(3);
  // Disposal 3 in bits 2 to 4 is 0x0C; adding the transparent flag in bit 0 gives 0x0D.
  EXPECT_EQ(control.PackedFields(), 0x0D);

  // Deleting the linked extension unlinks it and its transparency. The other extension stays in
  // the list but is not linked in its place.
  frame.FrameExtensions().Delete(0);
  EXPECT_EQ(frame.ControlExtension(), nullptr);
  EXPECT_FALSE(frame.HasTransparency());
  EXPECT_EQ(frame.FrameExtensions().Count(), 1);
}

TEST(GifDocument, LogicalScreenGrowsWithWarningsAfterTheFirstFrame) {
  TGIFImage image;
  WarningLog log(image);
  AddIndexedFrame(image, 10, 8, DistinctPalette(2), std::vector<std::uint8_t>(80));
  EXPECT_TRUE(log.messages.empty());
  EXPECT_EQ(image.Width(), 10);
  EXPECT_EQ(image.Height(), 8);

  AddIndexedFrame(image, 4, 4, DistinctPalette(2), std::vector<std::uint8_t>(16), 2, 2);
  EXPECT_TRUE(log.messages.empty()) << "a frame inside the screen";

  // The width is set first, then the height; each growth reports on its own.
  AddIndexedFrame(image, 12, 9, DistinctPalette(2), std::vector<std::uint8_t>(108));
  EXPECT_EQ(log.messages, (std::vector<std::string>{
                              "Image width too small for contained frames", "Image exceeds Logical Screen size",
                              "Image height too small for contained frames", "Image exceeds Logical Screen size"}));
  EXPECT_EQ(image.Width(), 12);
  EXPECT_EQ(image.Height(), 9);

  log.messages.clear();
  // A 3x1 frame at top 20 needs height 21 (20 + 1). Only the height grows, yet its pair of
  // warnings comes twice.
  AddIndexedFrame(image, 3, 1, DistinctPalette(2), {0, 0, 0}, 0, 20);
  EXPECT_EQ(log.messages, (std::vector<std::string>{"Image height too small for contained frames",
                                                    "Image exceeds Logical Screen size",
                                                    "Image height too small for contained frames",
                                                    "Image exceeds Logical Screen size"}));
  EXPECT_EQ(image.Height(), 21);
}

// A 10-wide frame at left 5 reaches column 15, so width 14 throws, as does height 7, below the
// frame's 8; growing the screen is allowed.
TEST(GifDocument, ScreenCannotShrinkBelowAFrame) {
  TGIFImage image;
  AddIndexedFrame(image, 10, 8, DistinctPalette(2), std::vector<std::uint8_t>(80), 5, 0);
  EXPECT_THROW(image.Header().SetWidth(14), GIFException);
  EXPECT_THROW(image.Header().SetHeight(7), GIFException);
  image.Header().SetWidth(20);
  EXPECT_EQ(image.Width(), 20);
}

// Setting the current width keeps the pixels. A real change reallocates width x height zeroed
// indices (2 x 2 = 4), and zero height leaves an empty frame.
TEST(GifDocument, ResizingAFrameReallocatesZeroedIndices) {
  TGIFImage image;
  TGIFSubImage& frame = AddIndexedFrame(image, 3, 2, DistinctPalette(2), {1, 1, 1, 1, 1, 1});
  frame.SetWidth(3);
  EXPECT_EQ(frame.Indices(), (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 1})) << "same width keeps the pixels";
  frame.SetWidth(2);
  EXPECT_EQ(frame.Indices(), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  frame.SetHeight(0);
  EXPECT_TRUE(frame.Indices().empty());
  EXPECT_TRUE(frame.Empty());
}

TEST(GifDocument, ActiveColorMapPrefersLocalThenGlobal) {
  TGIFImage image;
  TGIFSubImage& frame = AddIndexedFrame(image, 1, 1, {}, {0});
  EXPECT_EQ(&frame.ActiveColorMap(), &frame.LocalColors());
  image.GlobalColors().Assign(DistinctPalette(4));
  EXPECT_EQ(&frame.ActiveColorMap(), &image.GlobalColors());
  frame.LocalColors().Assign(DistinctPalette(2));
  EXPECT_EQ(&frame.ActiveColorMap(), &frame.LocalColors());
}

TEST(GifDocument, SettingsComeFromTheDefaultsAtCreation) {
  // DefaultPaletteBits is global state read at construction; it is restored at once so later
  // images see 8.
  DefaultPaletteBits = 1;
  TGIFImage image;
  DefaultPaletteBits = 8;
  EXPECT_EQ(image.PaletteBits, 1);
  EXPECT_EQ(image.PaletteMethod, palWebCube);
  EXPECT_EQ(image.DiffusionMode, dfNone);
  EXPECT_EQ(image.Encoding, encLZW);
  EXPECT_EQ(TGIFImage().PaletteBits, 8);
}

TEST(GifDocument, ClearEmptiesEverything) {
  TGIFImage image;
  image.GlobalColors().Assign(DistinctPalette(4));
  image.GlobalColors().SetSorted(true);
  AddIndexedFrame(image, 3, 3, {}, std::vector<std::uint8_t>(9));
  image.Clear();
  EXPECT_EQ(image.Frames().Count(), 0);
  EXPECT_EQ(image.GlobalColors().Count(), 0);
  EXPECT_FALSE(image.GlobalColors().Sorted());
  EXPECT_EQ(image.Width(), 0);
  EXPECT_EQ(image.Height(), 0);
}

TEST(GifDocument, AddFrameRejectsMissingAndForeignFrames) {
  TGIFImage image;
  TGIFImage other;
  try {
    image.AddFrame(std::unique_ptr<TGIFSubImage>());
    FAIL() << "no exception";
  } catch (const GIFException& error) {
    EXPECT_STREQ(error.what(), "Object type not supported for operation");
  }
  EXPECT_THROW(image.AddFrame(std::make_unique<TGIFSubImage>(other)), GIFException);
  EXPECT_EQ(image.AddFrame(std::make_unique<TGIFSubImage>(image)), 0);
  EXPECT_EQ(image.AddFrame(std::make_unique<TGIFSubImage>(image)), 1);
}

// The first frame becomes an Indexed8 bitmap. index(x, y) is row-major, so (2, 0) is indices[2] =
// 2 and (0, 1) is indices[3] = 2.
TEST(GifDocument, AssignToGivesTheFirstFrameAsPaletteBitmap) {
  TGIFImage image;
  const imaging::Palette palette = DistinctPalette(3);
  AddIndexedFrame(image, 3, 2, palette, {0, 1, 2, 2, 1, 0});
  imaging::Bitmap bitmap;
  image.AssignTo(bitmap);
  ASSERT_EQ(bitmap.format(), imaging::PixelFormat::Indexed8);
  EXPECT_EQ(bitmap.palette(), palette);
  EXPECT_EQ(bitmap.index(2, 0), 2);
  EXPECT_EQ(bitmap.index(0, 1), 2);

  // A kept palette bitmap is handed over as it is.
  imaging::Bitmap kept(3, 2, imaging::PixelFormat::Indexed1);
  kept.palette() = {{0, 0, 0}, {255, 255, 255}};
  kept.set_index(1, 1, 1);
  image.Frames()[0].SetFrameBitmap(kept);
  image.Changed();
  image.AssignTo(bitmap);
  EXPECT_EQ(bitmap, kept);
}

}  // namespace
}  // namespace gleam::gif

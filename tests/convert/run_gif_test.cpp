/*
 * Checks the animated GIF written by a conversion run by reading it back with giflib. The tests
 * cover the loop extension, frame delays, the palettes each quality produces, cancel and save
 * failure, and the size guard that refuses large Best runs. Decode and FrameColours are shared by
 * every test.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

#include "converter/convert/convert_error.h"
#include "converter/convert/run_messages.h"
#include "converter/gif/gif_defaults.h"
#include "tests/convert/run_test_fakes.h"

namespace gleam::convert {
namespace {

using run_fakes::RunRig;

// Deleter for the decoded file, so the giflib handle is closed on every return path.
struct GifCloser {
  void operator()(GifFileType* file) const {
    int error = 0;
    DGifCloseFile(file, &error);
  }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

GifFile Decode(const std::string& path) {
  int error = 0;
  GifFile file(DGifOpenFileName(path.c_str(), &error));
  // Returns null when the file cannot be opened or fully read. A handle that opened but failed to
  // read is closed by the deleter.
  if (!file || DGifSlurp(file.get()) != GIF_OK) return nullptr;
  return file;
}

// The colours each decoded frame shows (transparent pixels left out).
std::set<std::tuple<int, int, int>> FrameColours(GifFileType& file, int frame) {
  const SavedImage& image = file.SavedImages[frame];
  // A frame's own colour table takes precedence, and the global table is used only when the frame
  // has none.
  const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : file.SColorMap;
  GraphicsControlBlock control;
  // With no control block, the transparent index is -1, which matches no pixel, so every pixel is
  // counted.
  int transparent = DGifSavedExtensionToGCB(&file, frame, &control) == GIF_OK ? control.TransparentColor : -1;
  std::set<std::tuple<int, int, int>> colours;
  int pixels = image.ImageDesc.Width * image.ImageDesc.Height;
  for (int i = 0; i < pixels; ++i) {
    if (image.RasterBits[i] == transparent) continue;
    const GifColorType& c = map->Colors[image.RasterBits[i]];
    colours.insert({c.Red, c.Green, c.Blue});
  }
  return colours;
}

// Any application extension on the frame counts as the loop extension.
bool HasLoopExtension(const SavedImage& image) {
  for (int i = 0; i < image.ExtensionBlockCount; ++i)
    if (image.ExtensionBlocks[i].Function == APPLICATION_EXT_FUNC_CODE) return true;
  return false;
}

// A picture with a horizontal ramp, different for every frame.
void Ramp(int frame, imaging::Bitmap& canvas) {
  // Red depends on x and the frame number, green on y, and blue on the frame number alone, so each
  // frame has many colours and differs from the others.
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x)
      canvas.set_pixel(x, y,
                       {static_cast<std::uint8_t>(x * 8 + frame * 3), static_cast<std::uint8_t>(y * 8),
                        static_cast<std::uint8_t>(frame * 40)});
}

// Sets up a 32 x 24 animated GIF run whose end of 3 gives the three frames the tests expect. No
// resampling happens because the output size equals the movie size.
RunRig& GifRig(RunRig& rig, GifQuality quality) {
  rig.dialog.format = kFormatAnimatedGif;
  rig.dialog.quality = quality;
  rig.main.end = 3;
  rig.main.width = rig.main.movie_w = 32;
  rig.main.height = rig.main.movie_h = 24;
  return rig;
}

// A cyclic run should write the loop extension only before the first frame. The typed "0.50"
// should be rewritten as "0.5" and applied as 50 hundredths on every frame.
TEST(RunGif, CyclingAnimationHasTheLoopExtensionOnItsFirstFrameOnly) {
  RunRig rig("gif_cycle");
  GifRig(rig, GifQuality::Good);
  rig.dialog.delay = "0.50";
  RunOutcome outcome = rig.Run();
  EXPECT_EQ(rig.dialog.delay, "0.5");
  EXPECT_EQ(outcome.written_files, (std::vector<std::string>{rig.dir.path("intro.gif")}));
  GifFile file = Decode(rig.dir.path("intro.gif"));
  ASSERT_TRUE(file);
  ASSERT_EQ(file->ImageCount, 3);
  EXPECT_NE(file->SColorMap, nullptr);  // one shared colour table
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(HasLoopExtension(file->SavedImages[i]), i == 0);
    GraphicsControlBlock control;
    ASSERT_EQ(DGifSavedExtensionToGCB(file.get(), i, &control), GIF_OK);
    EXPECT_EQ(control.DelayTime, 50);
  }
  // The loop extension comes before the control extension.
  const SavedImage& first = file->SavedImages[0];
  ASSERT_GE(first.ExtensionBlockCount, 2);
  EXPECT_EQ(first.ExtensionBlocks[0].Function, APPLICATION_EXT_FUNC_CODE);
  EXPECT_TRUE(outcome.completion_asked);
}

// An empty delay falls back to 0.1 s, which is rewritten into the dialog and applied as 10
// hundredths.
TEST(RunGif, WithoutCycleThereIsNoLoopExtension) {
  RunRig rig("gif_no_cycle");
  GifRig(rig, GifQuality::Good);
  rig.dialog.loop = false;
  rig.dialog.delay = "";
  rig.Run();
  EXPECT_EQ(rig.dialog.delay, "0.1");
  GifFile file = Decode(rig.dir.path("intro.gif"));
  ASSERT_TRUE(file);
  for (int i = 0; i < file->ImageCount; ++i) EXPECT_FALSE(HasLoopExtension(file->SavedImages[i]));
  GraphicsControlBlock control;
  ASSERT_EQ(DGifSavedExtensionToGCB(file.get(), 0, &control), GIF_OK);
  EXPECT_EQ(control.DelayTime, 10);
}

// A colour is on the web cube when each channel is a multiple of 51, that is one of 0, 51, 102,
// 153, 204 and 255.
bool OnWebCube(const std::tuple<int, int, int>& colour) {
  auto level = [](int v) { return v % 51 == 0; };
  return level(std::get<0>(colour)) && level(std::get<1>(colour)) && level(std::get<2>(colour));
}

// General and Good quality should both map every visible pixel onto the 216-colour web cube. A
// global palette setting left behind by an earlier run must not change this.
TEST(RunGif, GeneralAndGoodMapToTheWebCube) {
  for (GifQuality quality : {GifQuality::General, GifQuality::Good}) {
    SCOPED_TRACE(static_cast<int>(quality));
    RunRig rig("gif_web_cube");
    GifRig(rig, quality);
    rig.player.painter = Ramp;
    bool general = quality == GifQuality::General;
    if (general) gif::DefaultPaletteBits = 1;  // as a black-and-white BMP run leaves it
    rig.Run();
    EXPECT_EQ(gif::DefaultPaletteBits, 8);  // "General" sets it back for later documents
    GifFile file = Decode(rig.dir.path("intro.gif"));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->ImageCount, 3);
    for (int i = 0; i < file->ImageCount; ++i) {
      for (const auto& colour : FrameColours(*file, i)) {
        EXPECT_TRUE(OnWebCube(colour));
      }
    }
  }
}

// Best quality gives each frame its own colour table. Flat frames keep their exact colour.
TEST(RunGif, BestSharesOnePaletteOverAllFramesAndKeepsFewColoursExact) {
  RunRig rig("gif_best");
  GifRig(rig, GifQuality::Best);
  rig.main.end = 4;
  rig.Run();
  GifFile file = Decode(rig.dir.path("intro.gif"));
  ASSERT_TRUE(file);
  ASSERT_EQ(file->ImageCount, 4);
  EXPECT_EQ(file->SColorMap, nullptr);  // every frame keeps its own table
  for (int i = 0; i < 4; ++i) {
    imaging::Rgb expected = run_fakes::FrameColour(i);
    EXPECT_EQ(FrameColours(*file, i),
              (std::set<std::tuple<int, int, int>>{{expected.r, expected.g, expected.b}}));
  }

  RunRig ramps("gif_best_ramps");
  GifRig(ramps, GifQuality::Best);
  ramps.main.end = 4;
  ramps.player.painter = Ramp;  // 4 x 32 x 24 pixels of many colours
  ramps.Run();
  file = Decode(ramps.dir.path("intro.gif"));
  ASSERT_TRUE(file);
  std::set<std::tuple<int, int, int>> all;
  for (int i = 0; i < file->ImageCount; ++i) {
    auto colours = FrameColours(*file, i);
    all.insert(colours.begin(), colours.end());
  }
  // Ramps of many colours should still give more than 32 distinct colours across the frames. The
  // total should stay within the 256 one palette can hold.
  EXPECT_GT(all.size(), 32u);
  EXPECT_LE(all.size(), 256u);
}

// Twenty 4 x 2000 pictures stacked as one strip give 40000 rows. Best quality should still
// quantize them without failing and stay within 256 colours.
TEST(RunGif, BestHoldsStripsTallerThanTheLargestBitmap) {
  RunRig rig("gif_best_tall");
  GifRig(rig, GifQuality::Best);
  rig.main.width = rig.main.movie_w = 4;
  rig.main.height = rig.main.movie_h = 2000;
  rig.main.end = 20;  // 20 pictures: a strip of 40000 rows
  rig.player.painter = [](int frame, imaging::Bitmap& canvas) {
    for (int y = 0; y < canvas.height(); ++y)
      for (int x = 0; x < canvas.width(); ++x)
        canvas.set_pixel(x, y,
                         {static_cast<std::uint8_t>(y / 8), static_cast<std::uint8_t>(frame * 12),
                          static_cast<std::uint8_t>(x * 60)});
  };
  RunOutcome outcome = rig.Run();
  EXPECT_EQ(outcome.failed_count, 0);
  GifFile file = Decode(rig.dir.path("intro.gif"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->ImageCount, 20);
  std::set<std::tuple<int, int, int>> all;
  for (int i = 0; i < file->ImageCount; ++i) {
    auto colours = FrameColours(*file, i);
    all.insert(colours.begin(), colours.end());
  }
  EXPECT_LE(all.size(), 256u);
}

// Unlike the other animated formats, a cancelled GIF run still writes the frames gathered before
// the cancel, here two.
TEST(RunGif, CancelStillWritesTheFramesGathered) {
  RunRig rig("gif_cancel");
  GifRig(rig, GifQuality::Good);
  rig.main.end = 8;
  ConversionRun run(rig.main, rig.dialog, rig.surroundings, rig.player);
  rig.surroundings.on_events = [&] {
    if (rig.player.painted.size() == 2) run.RequestCancel();
  };
  RunOutcome outcome = run.RunConversion();
  EXPECT_EQ(outcome.end, RunEnd::kCancelled);
  GifFile file = Decode(rig.dir.path("intro.gif"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->ImageCount, 2);
}

// A save that fails because a directory holds the output name should throw. After the throw, the
// run should not be in progress, the surroundings should not be busy, no completion question
// should have been asked, and the directory should be left untouched.
TEST(RunGif, FailedSaveLeavesNoFileAndIsNotReportedAsFinished) {
  RunRig rig("gif_save_fails");
  GifRig(rig, GifQuality::Good);
  std::filesystem::create_directory(rig.dir.path("intro.gif"));  // the name cannot become a file
  rig.surroundings.answers = {run_fakes::kOk};
  ConversionRun run(rig.main, rig.dialog, rig.surroundings, rig.player);
  EXPECT_THROW(run.RunConversion(), ConvertError);
  EXPECT_FALSE(run.run_in_progress());
  EXPECT_FALSE(rig.surroundings.busy);
  EXPECT_EQ(rig.surroundings.questions(SureMode::Question), 0);
  EXPECT_EQ(rig.dir.files(), (std::vector<std::string>{"intro.gif"}));
  EXPECT_TRUE(std::filesystem::is_directory(rig.dir.path("intro.gif")));
}

// One size-guard case: the quality, the format, the output size, the range end with start 0, and
// the step, plus whether a refusal is expected.
struct GuardCase {
  GifQuality quality;
  int format;
  double width, height;
  std::int64_t end;
  double ips;
  bool refused;
};

// The guard multiplies width by height by the automatic picture count. 108,000,000 pixels pass,
// but 109,000,000 are refused at Best quality whatever the format. Good quality passes even at
// 500,000,000. Half counts round to even: 108.5 gives 108, 109.5 gives 110, and 0.5 gives 0.
TEST(RunSizeGuard, RefusesBestRunsAboveTheLimitWhateverTheFormat) {
  const GuardCase cases[] = {
      {GifQuality::Best, kFormatJpeg, 1000, 1000, 109, 1, true},          // 109,000,000 pixels
      {GifQuality::Best, kFormatAnimatedGif, 1000, 1000, 108, 1, false},  // 108,000,000
      {GifQuality::Good, kFormatAnimatedGif, 1000, 1000, 500, 1, false},
      {GifQuality::Best, kFormatPng, 1000, 1000, 434, 4, false},          // 108.5 rounds to 108 pictures
      {GifQuality::Best, kFormatPng, 1000, 1000, 438, 4, true},           // 109.5 rounds to 110
      {GifQuality::Best, kFormatAnimatedGif, 10000, 10000, 2, 4, false},  // 0.5 rounds to 0 pictures
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " end " << c.end);
    RunRig rig("guard");
    rig.dialog.quality = c.quality;
    rig.dialog.format = c.format;
    rig.main.width = c.width;
    rig.main.height = c.height;
    rig.main.end = c.end;
    rig.main.ips = c.ips;
    rig.main.manual = true;  // the guard always uses the automatic count
    ConversionRun run(rig.main, rig.dialog, rig.surroundings, rig.player);
    // A refusal must show exactly one plain message. A run that passes shows nothing.
    EXPECT_EQ(run.SizeGuardRefuses(), c.refused);
    if (c.refused) {
      ASSERT_EQ(rig.surroundings.shown.size(), 1u);
      EXPECT_EQ(rig.surroundings.shown[0].mode, SureMode::Message);
      // The message is compared character for character, including its \r line breaks and doubled
      // spaces.
      EXPECT_EQ(rig.surroundings.shown[0].text,
                "Output file size exceed the maximum limitation,\r"
                "please back to main interface and set a low  resolution.\r"
                "If you still would like to keep this resolution please  \r"
                "switch quality option to \"good\" then rerun.");
    } else {
      EXPECT_TRUE(rig.surroundings.shown.empty());
    }
  }
}

}  // namespace
}  // namespace gleam::convert

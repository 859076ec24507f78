/*
 * Checks Resample and ResampleInto for each of the three filters: size limits, exact copies at an
 * unchanged size, flat pictures that must stay flat at extreme scale factors, and the centre-pixel
 * rule of rfNone on 24-bit and indexed pictures. Lanczos and nearest results are then compared
 * with Pillow, and B-spline results with ImageMagick, on a picture with sharp bars. Those
 * comparisons are skipped when the tool is not installed.
 */
#include "imaging/resample.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "imaging/pnm_writer.h"
#include "tests/imaging/independent_decoder.h"
#include "tests/imaging/test_pictures.h"

namespace gleam::imaging {
namespace {

// Every filter the interpolation index can select, so most tests run once per filter.
constexpr ResampleFilter kFilters[] = {ResampleFilter::rfBSpline, ResampleFilter::rfLanczos3,
                                       ResampleFilter::rfNone};

TEST(Resample, InterpolationIndexSelectsBSplineLanczosAndNone) {
  EXPECT_EQ(FilterForInterpolationIndex(0), ResampleFilter::rfBSpline);
  EXPECT_EQ(FilterForInterpolationIndex(1), ResampleFilter::rfLanczos3);
  EXPECT_EQ(FilterForInterpolationIndex(2), ResampleFilter::rfNone);
  EXPECT_THROW(FilterForInterpolationIndex(3), ImagingError);
  EXPECT_THROW(FilterForInterpolationIndex(-1), ImagingError);
}

TEST(Resample, FlatPictureStaysFlatAtEverySizeAndFilter) {
  struct Size {
    int from_w, from_h, to_w, to_h;
  };
  // Sizes cover 1x1 at either end, large growth and shrinking along one axis, 10000-pixel sides
  // and growth by a single pixel. Any error in how weights are normalised or rounded would show as
  // a shifted colour.
  const Size sizes[] = {{1, 1, 1, 1},     {1, 1, 37, 5},         {5, 3, 1, 1},         {1, 40, 1, 7},
                        {40, 1, 3, 1},    {550, 400, 1100, 800}, {550, 400, 275, 200}, {550, 400, 1, 1},
                        {7, 9, 10000, 2}, {10000, 2, 3, 5},      {2, 3, 2, 10000},     {640, 3, 641, 3}};
  // Black and white sit at the clipping limits, and the third colour gives each channel a
  // different level.
  for (const Rgb colour : {Rgb{0, 0, 0}, Rgb{255, 255, 255}, Rgb{13, 200, 97}}) {
    for (const Size& s : sizes) {
      const Bitmap flat = testing::FlatPicture(s.from_w, s.from_h, colour);
      for (const ResampleFilter filter : kFilters) {
        const Bitmap result = Resample(flat, s.to_w, s.to_h, filter);
        ASSERT_EQ(result.width(), s.to_w);
        ASSERT_EQ(result.height(), s.to_h);
        EXPECT_EQ(result, testing::FlatPicture(s.to_w, s.to_h, colour))
            << s.from_w << "x" << s.from_h << " -> " << s.to_w << "x" << s.to_h << " filter "
            << static_cast<int>(filter);
      }
    }
  }
}

TEST(Resample, RejectsEmptyAndAbsurdSizes) {
  const Bitmap picture = testing::FlatPicture(4, 4, {1, 2, 3});
  for (const ResampleFilter filter : kFilters) {
    // Zero and negative sizes, a side above kMaxBitmapSide and an empty source must all throw, for
    // every filter.
    EXPECT_THROW(Resample(picture, 0, 5, filter), ImagingError);
    EXPECT_THROW(Resample(picture, 5, -1, filter), ImagingError);
    EXPECT_THROW(Resample(picture, kMaxBitmapSide + 1, 5, filter), ImagingError);
    EXPECT_THROW(Resample(Bitmap(), 5, 5, filter), ImagingError);
  }
}

TEST(Resample, UnchangedSizeIsAnExactCopy) {
  const Bitmap picture = testing::GradientPicture(31, 17);
  // Even the blurring filters must return the source unchanged when the size stays the same.
  for (const ResampleFilter filter : kFilters) EXPECT_EQ(Resample(picture, 31, 17, filter), picture);
}

TEST(Resample, NoneKeepsIndexedFormatsAndPicksCentrePixels) {
  Bitmap indexed(4, 2, PixelFormat::Indexed4);
  indexed.palette() = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  for (int x = 0; x < 4; ++x) indexed.set_index(x, 0, x), indexed.set_index(x, 1, 3 - x);
  // Doubling maps each output pixel back to (x / 2, y / 2), so every source index fills a 2x2
  // block and the palette is kept as it is.
  const Bitmap doubled = Resample(indexed, 8, 4, ResampleFilter::rfNone);
  EXPECT_EQ(doubled.format(), PixelFormat::Indexed4);
  EXPECT_EQ(doubled.palette(), indexed.palette());
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(doubled.index(x, y), indexed.index(x / 2, y / 2));
  }
  const Bitmap halved = Resample(indexed, 2, 1, ResampleFilter::rfNone);
  EXPECT_EQ(halved.index(0, 0), 2);  // source pixel ((2x+1)*4/4, (2y+1)*2/2) = (1, 1)
  EXPECT_EQ(halved.index(1, 0), 0);  // (3, 1)
  // A filtered resize of an indexed picture gives 24-bit colour.
  EXPECT_EQ(Resample(indexed, 3, 3, ResampleFilter::rfLanczos3).format(), PixelFormat::Bgr24);
}

TEST(Resample, NoneHalvesAndDoublesByPickingTheCentrePixel) {
  const Bitmap picture = testing::GradientPicture(50, 7);
  // With rfNone the source column is (2x + 1) * 50 / 50 = 2x + 1 when halving 50 to 25, the right
  // pixel of each pair, and (2x + 1) / 4 = x / 2 when doubling to 100.
  const Bitmap halved = Resample(picture, 25, 7, ResampleFilter::rfNone);
  const Bitmap doubled = Resample(picture, 100, 14, ResampleFilter::rfNone);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 25; ++x) ASSERT_EQ(halved.pixel(x, y), picture.pixel(2 * x + 1, y)) << x << "," << y;
  }
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 100; ++x)
      ASSERT_EQ(doubled.pixel(x, y), picture.pixel(x / 2, y / 2)) << x << "," << y;
  }
}

TEST(Resample, IntoReusesTheTargetAndMatchesTheAllocatingForm) {
  const Bitmap picture = testing::GradientPicture(50, 40);
  Bitmap target(70, 20);
  // An unchanged data pointer shows the target's storage was reused at its own 70x20 size, and the
  // result must still match a fresh Resample exactly.
  const std::uint8_t* memory = target.data();
  ResampleInto(picture, target, ResampleFilter::rfLanczos3);
  EXPECT_EQ(target.data(), memory);
  EXPECT_EQ(target, Resample(picture, 70, 20, ResampleFilter::rfLanczos3));
  // A picture given as both source and target is refused.
  EXPECT_THROW(ResampleInto(target, target, ResampleFilter::rfBSpline), ImagingError);
}

// A picture with gradients and hard white bars, so that ringing and clipping show.
Bitmap DetailedPicture() {
  // One-pixel white bars every 7 columns, x 5 to 47 across rows 10 to 19, give hard edges where
  // Lanczos overshoots, so its results must be clipped.
  Bitmap picture = testing::GradientPicture(61, 43);
  for (int y = 10; y < 20; ++y) {
    for (int x = 5; x < 50; x += 7) picture.set_pixel(x, y, {255, 255, 255});
  }
  return picture;
}

// Largest absolute difference between corresponding bytes; b is indexed by a's length, so callers
// assert equal sizes first.
int LargestDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  int largest = 0;
  for (std::size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(int{a[i]} - int{b[i]}));
  return largest;
}

struct ReferenceSize {
  int width, height;
};
// Each size differs from the 61x43 source on both axes, covering growth, shrinking, mixed
// directions, a single pixel and a tall thin strip.
constexpr ReferenceSize kReferenceSizes[] = {{128, 96}, {20, 15}, {200, 9}, {6, 4}, {1, 1}, {3, 120}};

TEST(Resample, LanczosAndNearestAgreeWithPillow) {
  const std::string python = testing::PillowPython();
  if (python.empty()) GTEST_SKIP() << "Pillow is not installed";
  testing::TemporaryFolder folder;
  const Bitmap picture = DetailedPicture();
  // Uncompressed PPM gives both implementations exactly the same input pixels.
  WritePnm(folder.File("in.ppm"), picture, PnmKind::kPixmap);
  // The script takes the input path, filter name, width, height and output path as arguments and
  // maps the name to Pillow's filter.
  std::ofstream(folder.File("resize.py"))
      << "import sys\nfrom PIL import Image\n"
         "f = {'lanczos': Image.LANCZOS, 'nearest': Image.NEAREST}[sys.argv[2]]\n"
         "Image.open(sys.argv[1]).resize((int(sys.argv[3]), int(sys.argv[4])), f)"
         ".save(sys.argv[5])\n";
  for (const ReferenceSize size : kReferenceSizes) {
    for (const auto& [filter, name] :
         {std::pair{ResampleFilter::rfLanczos3, "lanczos"}, std::pair{ResampleFilter::rfNone, "nearest"}}) {
      SCOPED_TRACE(std::string(name) + " to " + std::to_string(size.width) + "x" +
                   std::to_string(size.height));
      const std::string out = folder.File("out.ppm");
      ASSERT_EQ(testing::RunCommand(python + " " + folder.File("resize.py") + " " + folder.File("in.ppm") +
                                    " " + name + " " + std::to_string(size.width) + " " +
                                    std::to_string(size.height) + " " + out),
                0);
      const std::vector<std::uint8_t> reference = testing::ReadWithPillow(out).rgb;
      const std::vector<std::uint8_t> ours =
          testing::RgbBytes(Resample(picture, size.width, size.height, filter));
      ASSERT_EQ(reference.size(), ours.size());
      // A difference of 1 allows for rounding differences between the two implementations.
      EXPECT_LE(LargestDifference(ours, reference), 1);
    }
  }
}

TEST(Resample, BSplineAgreesWithImageMagick) {
  if (!testing::HaveCommand("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  testing::TemporaryFolder folder;
  const Bitmap picture = DetailedPicture();
  WritePnm(folder.File("in.ppm"), picture, PnmKind::kPixmap);
  // Both sides change size: ImageMagick also filters an axis whose size stays, we copy it.
  for (const ReferenceSize size : kReferenceSizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    const std::string out = folder.File("out.ppm");
    ASSERT_EQ(
        testing::RunCommand("convert " + folder.File("in.ppm") + " -filter Spline -resize " +
                            std::to_string(size.width) + "x" + std::to_string(size.height) + "! " + out),
        0);
    const std::vector<std::uint8_t> reference = testing::ReadRgbWithImageMagick(out);
    const std::vector<std::uint8_t> ours =
        testing::RgbBytes(Resample(picture, size.width, size.height, ResampleFilter::rfBSpline));
    ASSERT_EQ(reference.size(), ours.size());
    // B-spline results are allowed to differ from ImageMagick's by 2 levels rather than 1.
    EXPECT_LE(LargestDifference(ours, reference), 2);
  }
}

}  // namespace
}  // namespace gleam::imaging

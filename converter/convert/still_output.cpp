/*
 * Writes one still picture of a run in the chosen format. A per-format step sets bit depth,
 * compression and other fields in the FileParameters; for black-and-white BMP it also replaces the
 * frame. The frame is then written plain, or with its alpha plane as an AlphaBitmap. Icons go
 * their own way through WriteIcon. ProgramFileParameters returns one process-wide object, so a
 * field set for one picture stays for the next unless a later call overwrites it.
 */
#include "converter/convert/still_output.h"

#include <algorithm>

#include "converter/convert/run_interfaces.h"
#include "converter/effects/black_white.h"
#include "converter/gif/gif_defaults.h"
#include "imaging/alpha_bitmap.h"
#include "imaging/image_file.h"

namespace gleam::convert {
namespace {

using imaging::ImageFileFormat;

// (8, 3) is 24-bit true colour, (8, 1) an 8-bit palette, (1, 1) monochrome, (4, 1) sixteen
// colours.
void SetDepth(FileParameters& parameters, int bits_per_sample, int samples_per_pixel) {
  parameters.bits_per_sample = bits_per_sample;
  parameters.samples_per_pixel = samples_per_pixel;
}

// A value outside the three choices leaves the depth as it was.
void SetDepth(FileParameters& parameters, DepthChoice choice) {
  switch (choice) {
    case DepthChoice::kMonochrome: SetDepth(parameters, 1, 1); break;
    case DepthChoice::kColours256: SetDepth(parameters, 8, 1); break;
    case DepthChoice::kTrueColour: SetDepth(parameters, 8, 3); break;
  }
}

// The black-and-white BMP choices reduce with the GIF encoder at 1 bit per pixel. The
// encoder's process-wide DefaultPaletteBits is 1 while this runs and is given back its
// value afterwards, so that a later animated GIF is not quantized to two colours.
class PaletteBitsOverride {
 public:
  // The old value is saved before it is replaced, and the destructor puts it back even when the
  // reduction throws.
  explicit PaletteBitsOverride(std::int32_t bits) : saved_(gif::DefaultPaletteBits) {
    gif::DefaultPaletteBits = bits;
  }
  ~PaletteBitsOverride() { gif::DefaultPaletteBits = saved_; }
  PaletteBitsOverride(const PaletteBitsOverride&) = delete;
  PaletteBitsOverride& operator=(const PaletteBitsOverride&) = delete;

 private:
  std::int32_t saved_;
};

void MakeBlackWhite(imaging::Bitmap& frame, gif::TDiffusionMode diffusion) {
  // The override lives until the function returns, so the bits are 1 only during the reduction.
  const PaletteBitsOverride one_bit(1);
  frame = effects::ReduceToBlackWhite(frame, diffusion);
}

void PrepareJpeg(const StillSettings& settings, FileParameters& parameters) {
  // The quality is set on every call; only the EXIF block is filled just once.
  parameters.jpeg_quality = settings.jpeg_quality;
  // The EXIF fields are filled once; later JPEGs of the program's life keep them.
  if (parameters.exif_maker.empty()) {
    parameters.exif_maker = "Vell";
    parameters.exif_model = "Tarnwell Digital Studio";
    parameters.exif_software = "Gleamcast";
    parameters.exif_enabled = true;
  }
}

void PrepareBmp(const StillSettings& settings, imaging::Bitmap& frame, FileParameters& parameters) {
  switch (settings.bmp_colours) {
    case BmpColours::kBlackWhite:
      // Both black-and-white choices replace the frame itself: the plain one without diffusion,
      // the dithering one with Stucki diffusion.
      MakeBlackWhite(frame, gif::dfNone);
      SetDepth(parameters, 1, 1);
      break;
    case BmpColours::kBlackWhiteDithering:
      MakeBlackWhite(frame, gif::dfStucki);
      SetDepth(parameters, 1, 1);
      break;
    // The 16- and 256-colour choices only set the depth; the frame is not changed here.
    case BmpColours::kColours16: SetDepth(parameters, 4, 1); break;
    case BmpColours::kColours256: SetDepth(parameters, 8, 1); break;
    case BmpColours::kTrueColour: SetDepth(parameters, 8, 3); break;
  }
}

void PrepareTiff(const StillSettings& settings, FileParameters& parameters) {
  SetDepth(parameters, settings.tif_colours);
  // Without a compression choice, tiff_compression keeps whatever the shared parameters already
  // hold.
  if (!settings.tif_compression) return;
  switch (*settings.tif_compression) {
    case TiffCompressionChoice::kUncompressed:
      parameters.tiff_compression = imaging::TiffCompression::kNone;
      break;
    case TiffCompressionChoice::kLzw: parameters.tiff_compression = imaging::TiffCompression::kLzw; break;
    case TiffCompressionChoice::kJpeg:
      parameters.tiff_compression = imaging::TiffCompression::kJpeg;
      // A JPEG-compressed TIFF always uses quality 90, whatever jpeg_quality says.
      parameters.tiff_jpeg_quality = 90;
      break;
    case TiffCompressionChoice::kZip: parameters.tiff_compression = imaging::TiffCompression::kZip; break;
  }
}

int IconSide(IconSizeChoice size) {
  switch (size) {
    case IconSizeChoice::kSize16: return 16;
    case IconSizeChoice::kSize32: return 32;
    case IconSizeChoice::kSize64: return 64;
  }
  // Fallback for a value outside the three sizes.
  return 32;
}

void WriteIcon(const std::string& output_name, const StillSettings& settings, const imaging::Bitmap& frame,
               FileParameters& parameters) {
  // icon_bit_count is set next to the depth: 4, 8 or 32 for the three colour choices.
  parameters.icon_size = IconSide(settings.ico_size);
  switch (settings.ico_colours) {
    case IconColours::kColours16:
      parameters.icon_bit_count = 4;
      SetDepth(parameters, 4, 1);
      break;
    case IconColours::kColours256:
      parameters.icon_bit_count = 8;
      SetDepth(parameters, 8, 1);
      break;
    case IconColours::kTrueColour:
      parameters.icon_bit_count = 32;
      SetDepth(parameters, 8, 3);
      break;
  }
  imaging::AlphaBitmap picture(frame);
  if (settings.ico_transparent) {
    imaging::SetTransparentColors(picture, settings.ico_colour, settings.ico_colour, 0);
  }
  imaging::WriteImageFile(output_name, picture, parameters, ImageFileFormat::kIcon);
}

}  // namespace

FileParameters& ProgramFileParameters() {
  // A function-local static: built on the first call and shared by every caller after that.
  static FileParameters parameters;
  return parameters;
}

void WriteStillPicture(const std::string& output_name, int format_index, const StillSettings& settings,
                       imaging::Bitmap& frame, FileParameters& parameters, std::span<const std::uint8_t> alpha) {
  // Checked before any parameter changes, so a rejected call leaves the parameters as they were.
  if (!alpha.empty() && !FormatKeepsTransparency(format_index))
    throw std::invalid_argument("still format " + std::to_string(format_index) + " keeps no transparency");
  ImageFileFormat format;
  switch (format_index) {
    // The cases follow the kFormat* constants. Index 0 and the animated formats 9..12 fall to
    // default and throw.
    case 1:
      SetDepth(parameters, 8, 1);
      format = ImageFileFormat::kGif;
      break;
    case 2:
      PrepareJpeg(settings, parameters);
      format = ImageFileFormat::kJpeg;
      break;
    case 3:
      PrepareBmp(settings, frame, parameters);
      format = ImageFileFormat::kBmp;
      break;
    case 4:
      SetDepth(parameters, settings.tga_colours);
      parameters.tga_compressed = settings.tga_compression;
      format = ImageFileFormat::kTarga;
      break;
    case 5:
      PrepareTiff(settings, parameters);
      format = ImageFileFormat::kTiff;
      break;
    case 6:
      SetDepth(parameters, 8, 1);
      format = ImageFileFormat::kPcx;
      break;
    case 7:
      SetDepth(parameters, 8, 1);
      format = ImageFileFormat::kPng;
      break;
    // An icon never reaches the alpha path: FormatKeepsTransparency(8) is false, so a non-empty
    // alpha has already thrown.
    case 8: WriteIcon(output_name, settings, frame, parameters); return;
    default: throw std::invalid_argument("no still format has index " + std::to_string(format_index));
  }
  if (alpha.empty()) {
    imaging::WriteImageFile(output_name, frame, parameters, format);
    return;
  }
  imaging::AlphaBitmap picture(frame);
  // The caller's plane must have exactly the size of the AlphaBitmap's plane; the copy runs only
  // after this check.
  if (alpha.size() != picture.alpha_plane().size())
    throw std::invalid_argument("the alpha plane does not match the picture's size");
  std::copy(alpha.begin(), alpha.end(), picture.alpha_plane().begin());
  imaging::WriteImageFileWithAlpha(output_name, picture, parameters, format);
}

}  // namespace gleam::convert

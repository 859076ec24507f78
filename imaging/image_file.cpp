/*
 * Front end for picture files. It takes the file format from the path's extension or from the
 * caller, and calls the per-format encoder with the FileParameters fields that encoder reads,
 * writing the result through WriteFileAtomically. The plain write paths all end in Encode, which
 * uses only the colour of its AlphaBitmap except for icons. Alpha-keeping writes cover only PNG,
 * GIF, Targa and TIFF. Reading picks the decoder from the file's first bytes, not its name, and
 * covers PNG, JPEG, BMP and GIF.
 */
#include "imaging/image_file.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "imaging/bmp_reader.h"
#include "imaging/bmp_writer.h"
#include "imaging/dcx_writer.h"
#include "imaging/file_output.h"
#include "imaging/gif_reader.h"
#include "imaging/gif_writer.h"
#include "imaging/icon_writer.h"
#include "imaging/jpeg2000_writer.h"
#include "imaging/jpeg_reader.h"
#include "imaging/jpeg_writer.h"
#include "imaging/pcx_writer.h"
#include "imaging/png_reader.h"
#include "imaging/png_writer.h"
#include "imaging/pnm_writer.h"
#include "imaging/tga_writer.h"
#include "imaging/tiff_writer.h"

namespace gleam::imaging {
namespace {

std::vector<std::uint8_t> Encode(const AlphaBitmap& picture, const FileParameters& parameters,
                                 ImageFileFormat format) {
  const Bitmap& colour = picture.colour();
  switch (format) {
    case ImageFileFormat::kJpeg: {
      // Quality comes straight from the parameters; EXIF fields are attached only when
      // exif_enabled is set, and otherwise exif stays empty.
      JpegOptions options{parameters.jpeg_quality, std::nullopt};
      if (parameters.exif_enabled) {
        options.exif = ExifFields{parameters.exif_maker, parameters.exif_model, parameters.exif_software};
      }
      return EncodeJpeg(colour, options);
    }
    case ImageFileFormat::kGif: return EncodeGif(colour);
    case ImageFileFormat::kTiff: {
      // DepthFormat throws for an unsupported pair before anything is encoded.
      PixelFormat depth = DepthFormat(parameters);
      if (depth == PixelFormat::Indexed4)
        depth = PixelFormat::Indexed8;  // TIFF palettes are written at 8 bits
      return EncodeTiff(colour, {depth, parameters.tiff_compression, parameters.tiff_jpeg_quality});
    }
    case ImageFileFormat::kPcx: return EncodePcx(colour);
    case ImageFileFormat::kDcx: return EncodeDcx(colour);
    // PNG and BMP take whichever of the four depth formats the parameters name.
    case ImageFileFormat::kPng: return EncodePng(colour, {DepthFormat(parameters)});
    case ImageFileFormat::kBmp: return EncodeBmp(colour, {DepthFormat(parameters), false});
    // kBmp and kOs2Bmp differ only in the second field, false or true.
    case ImageFileFormat::kOs2Bmp: return EncodeBmp(colour, {DepthFormat(parameters), true});
    case ImageFileFormat::kTarga: {
      PixelFormat depth = DepthFormat(parameters);
      if (depth == PixelFormat::Indexed4) depth = PixelFormat::Indexed8;  // Targa has no 4-bit form
      return EncodeTga(colour, {depth, parameters.tga_compressed});
    }
    // The PNM kind follows from the chosen format alone; no parameter field is read.
    case ImageFileFormat::kPxm: return EncodePnm(colour, PnmKind::kAny);
    case ImageFileFormat::kPpm: return EncodePnm(colour, PnmKind::kPixmap);
    case ImageFileFormat::kPgm: return EncodePnm(colour, PnmKind::kGreymap);
    case ImageFileFormat::kPbm: return EncodePnm(colour, PnmKind::kBitmap);
    // JPEG 2000 takes only the container choice; no parameter field is read.
    case ImageFileFormat::kJp2: return EncodeJpeg2000(colour, Jpeg2000Container::kJp2);
    case ImageFileFormat::kJ2k: return EncodeJpeg2000(colour, Jpeg2000Container::kCodestream);
    case ImageFileFormat::kIcon:
      // Icons are the only format here that receives the alpha plane.
      return EncodeIcon(picture, {parameters.icon_size, parameters.icon_bit_count});
  }
  // Reached only for a value outside the enumerators, since every case returns.
  throw ImagingError("Unknown image format");
}

}  // namespace

std::optional<ImageFileFormat> FormatForExtension(std::string_view path) {
  // Only a dot after the last slash counts; e.g. "shots.v2/frame" has no extension and "a/pic.JPG"
  // gives "jpg".
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::nullopt;
  // A trailing dot yields an empty extension, which matches no entry.
  std::string extension(path.substr(dot + 1));
  // Passing through unsigned char keeps tolower defined for bytes above 127.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Several extensions name the same format, e.g. "jpg", "jpeg" and "jpe".
  static const std::pair<const char*, ImageFileFormat> kTable[] = {
      {"jpg", ImageFileFormat::kJpeg}, {"jpeg", ImageFileFormat::kJpeg}, {"jpe", ImageFileFormat::kJpeg},
      {"gif", ImageFileFormat::kGif},  {"tif", ImageFileFormat::kTiff},  {"tiff", ImageFileFormat::kTiff},
      {"pcx", ImageFileFormat::kPcx},  {"png", ImageFileFormat::kPng},   {"bmp", ImageFileFormat::kBmp},
      {"dib", ImageFileFormat::kBmp},  {"tga", ImageFileFormat::kTarga}, {"pxm", ImageFileFormat::kPxm},
      {"ppm", ImageFileFormat::kPpm},  {"pgm", ImageFileFormat::kPgm},   {"pbm", ImageFileFormat::kPbm},
      {"jp2", ImageFileFormat::kJp2},  {"j2k", ImageFileFormat::kJ2k},   {"j2c", ImageFileFormat::kJ2k},
      {"jpc", ImageFileFormat::kJ2k},  {"dcx", ImageFileFormat::kDcx},   {"ico", ImageFileFormat::kIcon},
  };
  for (const auto& [name, format] : kTable) {
    if (extension == name) return format;
  }
  return std::nullopt;
}

void WriteImageFile(const std::string& path, const AlphaBitmap& picture, const FileParameters& parameters,
                    ImageFileFormat format) {
  WriteFileAtomically(path, Encode(picture, parameters, format));
}

void WriteImageFileWithAlpha(const std::string& path, const AlphaBitmap& picture, const FileParameters& parameters,
                             ImageFileFormat format) {
  switch (format) {
    // Each format with alpha has its own encoder that takes the AlphaBitmap; Targa and TIFF still
    // read their compression fields.
    case ImageFileFormat::kPng: WriteFileAtomically(path, EncodePngWithAlpha(picture)); return;
    case ImageFileFormat::kGif: WriteFileAtomically(path, EncodeGifWithAlpha(picture)); return;
    case ImageFileFormat::kTarga:
      WriteFileAtomically(path, EncodeTgaWithAlpha(picture, parameters.tga_compressed));
      return;
    case ImageFileFormat::kTiff:
      WriteFileAtomically(path, EncodeTiffWithAlpha(picture, parameters.tiff_compression));
      return;
    // Every other format throws here, even those the plain writer can encode.
    default: throw ImagingError("This picture format keeps no transparency");
  }
}

void WriteImageFile(const std::string& path, const Bitmap& picture, const FileParameters& parameters,
                    ImageFileFormat format) {
  // Wraps the picture so that it takes the same AlphaBitmap path as every other plain write.
  WriteImageFile(path, AlphaBitmap(picture), parameters, format);
}

void WriteImageFile(const std::string& path, const Bitmap& picture, const FileParameters& parameters) {
  // The extension alone decides the format; e.g. "out.tga" writes Targa.
  const std::optional<ImageFileFormat> format = FormatForExtension(path);
  if (!format) throw ImagingError("Unknown picture file extension in \"" + path + "\"");
  WriteImageFile(path, picture, parameters, *format);
}

Bitmap ReadImageFile(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  // Compares the leading bytes; a file shorter than the signature never matches.
  auto starts = [&](std::string_view magic) {
    return bytes.size() >= magic.size() &&
           std::equal(magic.begin(), magic.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
  };
  // The format is chosen by content, so a misnamed file still reaches the right decoder.
  if (starts("\x89PNG")) return DecodePng(bytes);
  if (starts("\xFF\xD8")) return DecodeJpeg(bytes);
  if (starts("BM")) return DecodeBmp(bytes);
  if (starts("GIF8")) return DecodeGif(bytes);
  // An empty file or any other signature ends here.
  throw ImagingError("\"" + path + "\" is not a PNG, JPEG, BMP or GIF picture");
}

}  // namespace gleam::imaging

/*
 * Encodes a Bitmap or AlphaBitmap as a single-image TIFF held in memory, using libtiff's client
 * I/O callbacks over a MemoryStream in place of a file. EncodeTiff first converts the picture to
 * the layout its options call for (bilevel, grey, palette or RGB). OpenInMemory, SetLayoutFields
 * and the photometric and compression tags then prepare the directory, all before the first
 * TIFFWriteScanline. Rows are copied scanline by scanline, with blue-green-red pixels reordered to
 * red-green-blue, and the directory is written and the TIFF closed before the stream's bytes are
 * taken. WriteTiff stores the result through WriteFileAtomically.
 */
#include "imaging/tiff_writer.h"

#include <tiffio.h>

#include <algorithm>
#include <memory>

#include "imaging/black_white.h"
#include "imaging/colour_reduction.h"
#include "imaging/file_output.h"
#include "imaging/memory_stream.h"

namespace gleam::imaging {
namespace {

// The client-I/O callbacks pass libtiff's reads, writes and seeks to the MemoryStream given as the
// handle to TIFFClientOpen, converting sizes between libtiff's signed tsize_t and std::size_t.
tsize_t StreamRead(thandle_t handle, tdata_t data, tsize_t size) {
  return static_cast<tsize_t>(static_cast<MemoryStream*>(handle)->Read(data, static_cast<std::size_t>(size)));
}
tsize_t StreamWrite(thandle_t handle, tdata_t data, tsize_t size) {
  return static_cast<tsize_t>(
      static_cast<MemoryStream*>(handle)->Write(data, static_cast<std::size_t>(size)));
}
// Seeks relative to the current position, the end, or (for SEEK_SET and any other whence) the
// start, and returns the position the stream reports afterwards, which libtiff takes as the new
// offset.
toff_t StreamSeek(thandle_t handle, toff_t offset, int whence) {
  auto* stream = static_cast<MemoryStream*>(handle);
  const std::uint64_t base = whence == SEEK_CUR   ? stream->position()
                             : whence == SEEK_END ? stream->size()
                                                  : 0;
  stream->Seek(base + offset);
  return stream->position();
}
// Closing does nothing: the MemoryStream belongs to the caller, which takes its bytes after
// TIFFClose.
int StreamClose(thandle_t) {
  return 0;
}
toff_t StreamSize(thandle_t handle) {
  return static_cast<MemoryStream*>(handle)->size();
}
// Returning 0 tells libtiff the data cannot be memory-mapped, so it falls back to the read
// callback.
int NoMap(thandle_t, tdata_t*, toff_t*) {
  return 0;
}
void NoUnmap(thandle_t, tdata_t, toff_t) {}

// Lets unique_ptr close the TIFF; TIFFClose also flushes pending data through StreamWrite.
struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

enum class Layout { kBilevel, kGrey, kPalette, kRgb };

// Opens a TIFF for writing onto `stream`, which must outlive the returned handle; a null handle
// from libtiff becomes an ImagingError.
std::unique_ptr<TIFF, TiffCloser> OpenInMemory(MemoryStream& stream) {
  std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpen("memory", "w", &stream, StreamRead, StreamWrite,
                                                        StreamSeek, StreamClose, StreamSize, NoMap, NoUnmap));
  if (!tiff) throw ImagingError("TIFF encoding failed to start");
  return tiff;
}

// Sets the tags both encoders share: dimensions, interleaved samples with the top row first, a
// fixed 72 dpi and the compression scheme. Photometric interpretation and strip size are left to
// the caller.
void SetLayoutFields(TIFF* t, int width, int height, int bits, int samples, TiffCompression compression) {
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.0f);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, 72.0f);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  switch (compression) {
    case TiffCompression::kNone: TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE); break;
    case TiffCompression::kLzw: TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW); break;
    case TiffCompression::kZip: TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE); break;
    case TiffCompression::kJpeg: TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_JPEG); break;
  }
}

// Aims for strips of about 8192 bytes and never fewer than one row; with JPEG the count is rounded
// up to a multiple of 16 so each strip holds whole JPEG block rows. Example: a 1000-pixel RGB row
// is 3000 bytes, giving 2 rows, or 16 with JPEG; a 100-pixel bilevel row is 13 bytes, giving 630
// rows.
std::uint32_t RowsPerStrip(std::size_t row_bytes, bool jpeg) {
  std::uint32_t rows = static_cast<std::uint32_t>(std::max<std::size_t>(1, 8192 / row_bytes));
  return jpeg ? (rows + 15) / 16 * 16 : rows;
}

}  // namespace

std::vector<std::uint8_t> EncodeTiff(const Bitmap& picture, const TiffOptions& options) {
  if (picture.empty()) throw ImagingError("Cannot write an empty picture as TIFF");
  if (options.format == PixelFormat::Indexed4)
    throw ImagingError("TIFF files are written with 1, 8 or 24 bits");
  const bool jpeg = options.compression == TiffCompression::kJpeg;
  if (jpeg && (options.jpeg_quality < 1 || options.jpeg_quality > 100)) {
    throw ImagingError("JPEG quality must lie in 1..100");
  }
  // JPEG compression holds only grey or colour samples, never palette indices.
  Layout layout;
  // A 1-bit request becomes bilevel, or 8-bit grey under JPEG. An 8-bit request becomes a palette
  // unless JPEG is used, in which case it falls to 24-bit colour together with every other format.
  Bitmap pixels;
  if (options.format == PixelFormat::Indexed1) {
    pixels = ToBlackWhite(picture);
    layout = jpeg ? Layout::kGrey : Layout::kBilevel;
  } else if (options.format == PixelFormat::Indexed8 && !jpeg) {
    pixels = ReduceColours(picture, PixelFormat::Indexed8);
    layout = Layout::kPalette;
  } else {
    pixels = ToBgr24(picture);
    layout = Layout::kRgb;
  }

  // The TIFF handle is declared after the stream, so on an exception it is closed while the stream
  // still exists.
  MemoryStream stream;
  std::unique_ptr<TIFF, TiffCloser> tiff = OpenInMemory(stream);
  TIFF* t = tiff.get();
  const int samples = layout == Layout::kRgb ? 3 : 1;
  const int bits = layout == Layout::kBilevel ? 1 : 8;
  SetLayoutFields(t, pixels.width(), pixels.height(), bits, samples, options.compression);
  // Declared outside the switch so the colour map arrays outlive the TIFFSetField call that
  // receives their pointers.
  std::vector<std::uint16_t> red, green, blue;
  switch (layout) {
    case Layout::kBilevel:
    case Layout::kGrey: TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK); break;
    case Layout::kPalette:
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
      // An 8-bit colour map needs 256 entries per channel, and entries past the palette stay
      // black. Multiplying by 257 spreads 0..255 over TIFF's 0..65535, so 255 becomes 65535 and
      // 128 becomes 32896.
      red.assign(256, 0), green.assign(256, 0), blue.assign(256, 0);
      for (std::size_t i = 0; i < pixels.palette().size() && i < 256; ++i) {
        red[i] = static_cast<std::uint16_t>(pixels.palette()[i].r * 257);
        green[i] = static_cast<std::uint16_t>(pixels.palette()[i].g * 257);
        blue[i] = static_cast<std::uint16_t>(pixels.palette()[i].b * 257);
      }
      TIFFSetField(t, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
      break;
    case Layout::kRgb:
      // With JPEG the colour is stored as YCbCr; JPEGCOLORMODE_RGB below makes libtiff accept RGB
      // scanlines and convert them itself.
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, jpeg ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB);
      break;
  }
  // JPEG quality and colour mode are pseudo-tags of libtiff's JPEG codec, set only after
  // SetLayoutFields has chosen COMPRESSION_JPEG.
  if (jpeg) {
    TIFFSetField(t, TIFFTAG_JPEGQUALITY, options.jpeg_quality);
    if (layout == Layout::kRgb) TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  }
  // Bytes per row, rounded up to whole bytes: 10 bilevel pixels take (10 + 7) / 8 = 2 bytes, and
  // 10 RGB pixels take 30.
  const std::size_t row_bytes = (static_cast<std::size_t>(pixels.width()) * samples * bits + 7) / 8;
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, RowsPerStrip(row_bytes, jpeg));

  std::vector<std::uint8_t> line(row_bytes);
  for (int y = 0; y < pixels.height(); ++y) {
    const std::uint8_t* row = pixels.row(y);
    // The bitmap holds blue, green, red; TIFF RGB wants red first, so bytes 0 and 2 of each pixel
    // swap.
    if (layout == Layout::kRgb) {
      for (int x = 0; x < pixels.width(); ++x) {
        line[3 * x] = row[3 * x + 2];
        line[3 * x + 1] = row[3 * x + 1];
        line[3 * x + 2] = row[3 * x];
      }
    } else if (layout == Layout::kGrey) {
      // Grey under JPEG: a set black-and-white index becomes white (255) and a clear one black,
      // matching MINISBLACK.
      for (int x = 0; x < pixels.width(); ++x) line[x] = pixels.index(x, y) ? 255 : 0;
    } else {
      // Bilevel and palette rows are already packed as TIFF expects and are copied unchanged.
      std::copy_n(row, row_bytes, line.begin());
    }
    if (TIFFWriteScanline(t, line.data(), static_cast<std::uint32_t>(y), 0) < 0) {
      throw ImagingError("TIFF encoding failed");
    }
  }
  // The directory must be written and the TIFF closed before Take, because closing flushes the
  // last data through StreamWrite.
  if (!TIFFWriteDirectory(t)) throw ImagingError("TIFF encoding failed");
  tiff.reset();
  return stream.Take();
}

// Writes four 8-bit samples per pixel: red, green and blue from the colour bitmap's BGR rows, and
// alpha from picture.alpha. The fourth sample is marked as unassociated alpha, so readers do not
// treat the colour as premultiplied.
std::vector<std::uint8_t> EncodeTiffWithAlpha(const AlphaBitmap& picture, TiffCompression compression) {
  if (picture.colour().empty()) throw ImagingError("Cannot write an empty picture as TIFF");
  if (compression == TiffCompression::kJpeg)
    throw ImagingError("TIFF with JPEG compression keeps no transparency; choose another compression");
  MemoryStream stream;
  std::unique_ptr<TIFF, TiffCloser> tiff = OpenInMemory(stream);
  TIFF* t = tiff.get();
  const int width = picture.width();
  SetLayoutFields(t, width, picture.height(), 8, 4, compression);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
  TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  // JPEG was refused above, so strips need no rounding to block rows.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, RowsPerStrip(row_bytes, false));
  std::vector<std::uint8_t> line(row_bytes);
  for (int y = 0; y < picture.height(); ++y) {
    const std::uint8_t* row = picture.colour().row(y);
    for (int x = 0; x < width; ++x) {
      line[4 * x] = row[3 * x + 2];
      line[4 * x + 1] = row[3 * x + 1];
      line[4 * x + 2] = row[3 * x];
      line[4 * x + 3] = picture.alpha(x, y);
    }
    if (TIFFWriteScanline(t, line.data(), static_cast<std::uint32_t>(y), 0) < 0)
      throw ImagingError("TIFF encoding failed");
  }
  if (!TIFFWriteDirectory(t)) throw ImagingError("TIFF encoding failed");
  tiff.reset();
  return stream.Take();
}

void WriteTiff(const std::string& path, const Bitmap& picture, const TiffOptions& options) {
  WriteFileAtomically(path, EncodeTiff(picture, options));
}

}  // namespace gleam::imaging

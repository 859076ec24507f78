/*
 * Encodes a bitmap as baseline JPEG in memory with libjpeg, optionally with an Exif APP1 block.
 * EncodeJpeg checks size and quality, converts to 24-bit BGR, builds the Exif payload and calls
 * Compress. Compress runs libjpeg under a setjmp handler and reports failure by its return value.
 * The buffer that jpeg_mem_dest allocates is copied out and freed before any throw, and WriteJpeg
 * saves the bytes through WriteFileAtomically.
 */
#include "imaging/jpeg_writer.h"

#include <cstdlib>

#include "imaging/byte_buffer.h"
#include "imaging/file_output.h"
#include "imaging/jpeg_error.h"

namespace gleam::imaging {
namespace {

// The APP1 payload: "Exif\0\0", a little-endian TIFF header and IFD0 with Make, Model and
// Software as ASCII entries (values longer than four bytes stored after the IFD).
std::vector<std::uint8_t> ExifBlock(const ExifFields& fields) {
  const std::pair<unsigned, const std::string*> entries[] = {
      {271, &fields.make}, {272, &fields.model}, {305, &fields.software}};
  ByteBuffer out;
  out.Text(std::string_view("Exif\0\0", 6));
  out.Text("II");
  out.U16(42);
  out.U32(8);
  out.U16(3);
  // Out-of-line values begin after the TIFF header (8), the entry count (2), three 12-byte entries
  // and the next-IFD offset (4), that is at 50. Offsets count from "II", not from "Exif".
  std::uint32_t data_offset = 8 + 2 + 3 * 12 + 4;
  std::vector<std::uint8_t> data;
  for (const auto& [tag, text] : entries) {
    // The count includes the NUL. "ABC" gives 4 and is stored in the entry itself, zero-padded;
    // "Acme" gives 5 and goes to the data area.
    const auto count = static_cast<std::uint32_t>(text->size() + 1);
    out.U16(tag);
    out.U16(2);  // ASCII
    out.U32(count);
    if (count <= 4) {
      std::uint8_t inline_value[4] = {};
      std::copy(text->begin(), text->end(), inline_value);
      out.Bytes(inline_value, 4);
    } else {
      out.U32(data_offset + static_cast<std::uint32_t>(data.size()));
      data.insert(data.end(), text->begin(), text->end());
      data.push_back(0);
      if (data.size() % 2) data.push_back(0);  // values start on word boundaries
    }
  }
  out.U32(0);  // no further IFD
  out.Bytes(data.data(), data.size());
  // A marker segment's 16-bit length counts its own two bytes, so the payload can be at most 65535
  // - 2 = 65533 bytes.
  if (out.size() > 65533) throw ImagingError("EXIF fields too long");
  return out.Take();
}

// Compresses with libjpeg; returns false with `message` filled on a libjpeg error. Kept
// free of objects with destructors because an error leaves it by longjmp.
bool Compress(const Bitmap& pixels, const JpegOptions& options, const std::vector<std::uint8_t>& exif,
              unsigned char** buffer, unsigned long* size, char* message) {
  jpeg_compress_struct info{};
  JpegErrorManager errors;
  InstallJpegErrorManager(reinterpret_cast<jpeg_common_struct*>(&info), errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", errors.message);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, buffer, size);
  info.image_width = static_cast<JDIMENSION>(pixels.width());
  info.image_height = static_cast<JDIMENSION>(pixels.height());
  info.input_components = 3;
  info.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, options.quality, TRUE);
  // A sampling factor of 1 on every component gives 4:4:4; otherwise jpeg_set_defaults keeps its
  // 2x2 luma sampling, which is 4:2:0.
  if (options.quality >= 90) {
    for (int c = 0; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  }
  if (!exif.empty()) info.write_JFIF_header = FALSE;  // the Exif block stands first
  jpeg_start_compress(&info, TRUE);
  // jpeg_start_compress has already written SOI, so the Exif block comes right after it.
  if (!exif.empty()) jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels.row(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(const Bitmap& picture, const JpegOptions& options) {
  if (picture.empty()) throw ImagingError("Cannot write an empty picture as JPEG");
  if (options.quality < 1 || options.quality > 100) throw ImagingError("JPEG quality must lie in 1..100");
  if (picture.width() > 65500 || picture.height() > 65500) throw ImagingError("Picture too large for JPEG");
  const Bitmap pixels = ToBgr24(picture);
  const std::vector<std::uint8_t> exif =
      options.exif ? ExifBlock(*options.exif) : std::vector<std::uint8_t>();
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  char message[JMSG_LENGTH_MAX] = {};
  const bool ok = Compress(pixels, options, exif, &buffer, &size, message);
  std::vector<std::uint8_t> bytes;
  if (ok) bytes.assign(buffer, buffer + size);
  // Freed on failure too, since libjpeg may have allocated the buffer before the error.
  std::free(buffer);
  if (!ok) throw ImagingError(std::string("JPEG encoding failed: ") + message);
  return bytes;
}

void WriteJpeg(const std::string& path, const Bitmap& picture, const JpegOptions& options) {
  WriteFileAtomically(path, EncodeJpeg(picture, options));
}

}  // namespace gleam::imaging

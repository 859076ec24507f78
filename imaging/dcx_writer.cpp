/*
 * Wraps the PCX encoding of a picture in a DCX container: a signature, a page offset table whose
 * first entry points at the one page and whose other entries are zero, then the page bytes.
 */
#include "imaging/dcx_writer.h"

#include "imaging/byte_buffer.h"
#include "imaging/file_output.h"
#include "imaging/pcx_writer.h"

namespace gleam::imaging {

std::vector<std::uint8_t> EncodeDcx(const Bitmap& picture) {
  const std::vector<std::uint8_t> page = EncodePcx(picture);
  constexpr std::uint32_t kPageTableEntries = 1024;
  ByteBuffer out;
  out.U32(987654321);  // DCX signature
  // The page comes after the 4-byte signature and 1025 four-byte entries (this one plus the zeros
  // below), so it starts at 4 + 1025 * 4 = 4104.
  out.U32(4 + (kPageTableEntries + 1) * 4);
  out.Zeros(kPageTableEntries * 4);  // end of the page list and unused entries
  out.Bytes(page.data(), page.size());
  return out.Take();
}

void WriteDcx(const std::string& path, const Bitmap& picture) {
  WriteFileAtomically(path, EncodeDcx(picture));
}

}  // namespace gleam::imaging

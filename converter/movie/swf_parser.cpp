/*
 * Reads an SWF movie's frame rectangle from its first bytes. ReadFrameRect reads up to 8 + 256
 * bytes of the file and passes them to ReadFrameRectFromBytes. That function folds the three-byte
 * signature to upper case and takes the bytes from offset 8 on. It inflates them with zlib for
 * "CWS", decodes them with LZMA for "ZWS", and leaves any other signature as it stands. DecodeRect
 * then loads the bytes into the bit reader (source_, position_, current_byte_, bits_left_) and
 * reads a 5-bit field width and four signed fields. Input that ends early reads as zero bits;
 * MovieError comes only from an unopenable or unreadable file or from corrupt compressed data.
 */
#include "converter/movie/swf_parser.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>

namespace gleam::movie {
namespace {

// Far more than the rectangle needs: at most 5 + 4 * 31 = 129 bits, 17 bytes.
constexpr std::size_t kHeaderBytes = 256;  // bytes read from offset 8 on

// Inflates the start of a "CWS" movie. Only `wanted` bytes are produced; running out of input
// early is no error (the buffer holds only the start of a longer stream), corrupt data is.
std::vector<std::uint8_t> InflateStart(const std::vector<std::uint8_t>& packed, std::size_t wanted) {
  // Sized to `wanted` so decoding stops there; the unused tail is cut off below.
  std::vector<std::uint8_t> out(wanted);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw MovieError("zlib initialisation failed");
  stream.next_in = const_cast<Bytef*>(packed.data());
  stream.avail_in = static_cast<uInt>(packed.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  // With wanted 0 nothing is decoded and the result is empty.
  const int result = wanted == 0 ? Z_OK : inflate(&stream, Z_SYNC_FLUSH);
  const std::size_t produced = wanted - stream.avail_out;
  inflateEnd(&stream);
  // Z_BUF_ERROR is not listed, so input that runs out before `wanted` bytes is accepted.
  if (result == Z_DATA_ERROR || result == Z_NEED_DICT || result == Z_MEM_ERROR || result == Z_STREAM_ERROR)
    throw MovieError("The compressed movie header is corrupt");
  out.resize(produced);
  return out;
}

// Decodes the start of a "ZWS" movie: compressed length (4 bytes), LZMA properties (5 bytes),
// then raw LZMA data. As with zlib, input that ends early is no error, corrupt data is.
std::vector<std::uint8_t> DecodeLzmaStart(const std::vector<std::uint8_t>& packed, std::size_t wanted) {
  constexpr std::size_t kPreamble = 4 + 5;
  // Under 9 bytes there is no LZMA data; the empty result reads as an all-zero rectangle.
  if (packed.size() < kPreamble) return {};
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  // The properties sit after the 4-byte length; the length itself is not used.
  if (lzma_properties_decode(&filters[0], nullptr, packed.data() + 4, 5) != LZMA_OK)
    throw MovieError("The compressed movie header is corrupt");
  // The dictionary cannot matter for the first few hundred bytes; a small one keeps a
  // hostile header from reserving memory.
  auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
  options->dict_size = LZMA_DICT_SIZE_MIN;
  lzma_stream stream = LZMA_STREAM_INIT;
  const lzma_ret init = lzma_raw_decoder(&stream, filters);
  // lzma_properties_decode allocated the options with the default allocator (nullptr), so they are
  // released with free.
  free(filters[0].options);
  if (init != LZMA_OK) throw MovieError("The compressed movie header is corrupt");
  std::vector<std::uint8_t> out(wanted);
  stream.next_in = packed.data() + kPreamble;
  stream.avail_in = packed.size() - kPreamble;
  stream.next_out = out.data();
  stream.avail_out = out.size();
  const lzma_ret result = wanted == 0 ? LZMA_OK : lzma_code(&stream, LZMA_RUN);
  const std::size_t produced = wanted - stream.avail_out;
  lzma_end(&stream);
  // LZMA_BUF_ERROR means the input ran out, which is expected when only the start of the movie is
  // passed.
  if (result != LZMA_OK && result != LZMA_STREAM_END && result != LZMA_BUF_ERROR)
    throw MovieError("The compressed movie header is corrupt");
  out.resize(produced);
  return out;
}

}  // namespace

header_rect TSWFParser::ReadFrameRect(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw MovieError("Cannot open " + path);
  std::vector<std::uint8_t> bytes(8 + kHeaderBytes);
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // gcount keeps only the bytes actually read, so a short file is not an error; bad() separates a
  // read failure from reaching end of file.
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  if (file.bad()) throw MovieError("Cannot read " + path);
  return ReadFrameRectFromBytes(bytes);
}

header_rect TSWFParser::ReadFrameRectFromBytes(const std::vector<std::uint8_t>& bytes) {
  std::string signature;
  // Upper-casing accepts lower-case signatures; with fewer than 3 bytes the signature matches
  // neither compressed form.
  for (std::size_t i = 0; i < 3 && i < bytes.size(); ++i)
    signature.push_back(static_cast<char>(std::toupper(bytes[i])));
  std::vector<std::uint8_t> header;
  // A file of 8 bytes or fewer leaves header empty, giving a zero rectangle.
  if (bytes.size() > 8)
    header.assign(bytes.begin() + 8,
                  bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), 8 + kHeaderBytes)));
  if (signature == "CWS") {
    // Asks for as many output bytes as there are compressed bytes, at most 256.
    header = InflateStart(header, header.size());
  } else if (signature == "ZWS") {
    header = DecodeLzmaStart(header, header.size());
  }
  // Any other signature, such as "FWS", is decoded uncompressed.
  return DecodeRect(std::move(header));
}

header_rect TSWFParser::DecodeRect(std::vector<std::uint8_t> header_bytes) {
  source_ = std::move(header_bytes);
  // Resets the reader so each call starts at the first bit of its own bytes.
  position_ = 0;
  current_byte_ = 0;
  bits_left_ = 0;
  // A 5-bit width, so each field is 0..31 bits.
  const int nbits = static_cast<int>(ReadUB(5));
  header_rect rect;
  // Read in file order Xmin, Xmax, Ymin, Ymax, which is why right comes before top.
  rect.left = ReadSB(nbits);
  rect.right = ReadSB(nbits);
  rect.top = ReadSB(nbits);
  rect.bottom = ReadSB(nbits);
  source_.clear();
  return rect;
}

std::uint8_t TSWFParser::NextByte() {
  // Reading past the end yields zero bytes, so a short header never fails.
  return position_ < source_.size() ? source_[position_++] : 0;
}

std::uint32_t TSWFParser::ReadUB(int n) {
  std::uint64_t value = 0;
  // current_byte_ holds only its bits_left_ unread bits, right-aligned; n becomes the bits still
  // needed beyond them.
  n -= bits_left_;
  while (n > 0) {
    // Places the held bits above the n bits still to come, then loads a fresh byte.
    value |= static_cast<std::uint64_t>(current_byte_) << n;
    current_byte_ = NextByte();
    bits_left_ = 8;
    n -= 8;
  }
  // After the loop n is in -7..0: the top 8 + n bits of current_byte_ complete the value and the
  // low -n bits stay held. Fresh reader, n = 5: the loop loads byte0 and leaves n = -3, the value
  // is byte0 >> 3, byte0 & 0x07 is kept and bits_left_ is 3.
  value |= static_cast<std::uint64_t>(current_byte_ >> -n);
  current_byte_ = static_cast<std::uint8_t>(current_byte_ & (0xFF >> (8 + n)));
  bits_left_ = -n;
  return static_cast<std::uint32_t>(value);
}

std::int32_t TSWFParser::ReadSB(int n) {
  std::uint32_t v = ReadUB(n);
  // Extends the sign from bit n - 1: n = 3 and bits 101 (5) give -3; n = 0 returns 0.
  if (n > 0 && (v >> (n - 1)) & 1u) v |= ~std::uint32_t{0} << n;
  return static_cast<std::int32_t>(v);
}

}  // namespace gleam::movie

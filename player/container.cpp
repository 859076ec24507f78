/*
 * Opens an SWF file: checks the FWS, CWS or ZWS signature, reads version and declared length from
 * the 8-byte header, and returns the body after it, copied or unpacked with zlib or raw LZMA. The
 * declared length only caps the body; buffers grow with what the decoders produce, so a false
 * length allocates nothing by itself. Cut-short streams give a shorter body, corrupt ones throw
 * SwfError.
 */
#include "player/container.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "player/swf_error.h"

namespace gleam::player {
namespace {

std::uint32_t ReadLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The size the body may grow to: the declared length, bounded by the ceiling. A declared
// length too small to hold any header is taken as unknown (some tools leave it zero).
std::size_t BodyLimit(std::uint32_t file_length) {
  // The declared length includes the 8 header bytes: 1,000 gives a body limit of 992.
  if (file_length <= 8) return kMaxMovieBytes;
  return std::min<std::size_t>(file_length - 8, kMaxMovieBytes);
}

// The output buffer grows as data arrives, so a declared length (which may be a lie) never
// allocates memory by itself.
std::size_t NextCapacity(std::size_t current, std::size_t limit) {
  // From empty the capacity goes 65,536, 131,072, 262,144 and so on, never past limit.
  return std::min(limit, std::max<std::size_t>(current * 2, 64 * 1024));
}

std::vector<std::uint8_t> InflateBody(const std::uint8_t* data, std::size_t size, std::size_t limit) {
  std::vector<std::uint8_t> out;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw SwfError("The zlib decoder could not start");
  std::size_t produced = 0;
  int result = Z_OK;
  // Each pass enlarges a full buffer and calls inflate again; any result but Z_OK, including
  // Z_STREAM_END, ends the loop.
  while (produced < limit) {
    if (produced == out.size()) out.resize(NextCapacity(out.size(), limit));
    // Input resumes at total_in, and both counts are offered in chunks of at most 1 GiB because
    // zlib counts in uInt.
    stream.next_in = const_cast<Bytef*>(data) + stream.total_in;
    stream.avail_in = static_cast<uInt>(std::min<std::size_t>(size - stream.total_in, 1u << 30));
    stream.next_out = out.data() + produced;
    stream.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - produced, 1u << 30));
    result = inflate(&stream, Z_NO_FLUSH);
    produced = stream.total_out;
    if (result != Z_OK) break;
  }
  inflateEnd(&stream);
  // Z_BUF_ERROR, where input ran out, is not thrown: a truncated stream keeps the bytes decoded so
  // far.
  if (result == Z_DATA_ERROR || result == Z_NEED_DICT || result == Z_MEM_ERROR || result == Z_STREAM_ERROR)
    throw SwfError("The compressed movie data is corrupt (zlib)");
  out.resize(produced);
  return out;
}

std::vector<std::uint8_t> UnpackLzmaBody(const std::uint8_t* data, std::size_t size, std::size_t limit) {
  // ZWS: compressed length (4 bytes), LZMA properties (5 bytes), raw LZMA data.
  if (size < 9) throw SwfError("The LZMA movie header is cut short");
  // lzma_properties_decode allocates filters[0].options with malloc; it is released with std::free
  // once the decoder is set up.
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  if (lzma_properties_decode(&filters[0], nullptr, data + 4, 5) != LZMA_OK)
    throw SwfError("The LZMA properties of the movie are invalid");
  // With a 10,000-byte limit a header asking for 64 MiB gets a 10,000-byte dictionary; limits
  // below 4096 still allow 4096.
  auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
  // The dictionary never needs to be larger than the output; this keeps hostile headers
  // from asking for gigabytes.
  options->dict_size = std::clamp<std::uint32_t>(options->dict_size, LZMA_DICT_SIZE_MIN,
                                                 static_cast<std::uint32_t>(std::max<std::size_t>(limit, 4096)));
  lzma_stream stream = LZMA_STREAM_INIT;
  const lzma_ret init = lzma_raw_decoder(&stream, filters);
  std::free(options);
  if (init != LZMA_OK) throw SwfError("The LZMA decoder could not start");
  std::vector<std::uint8_t> out;
  // Skips the 4-byte compressed length and 5 property bytes; that length is not otherwise used.
  stream.next_in = data + 9;
  stream.avail_in = size - 9;
  std::size_t produced = 0;
  lzma_ret result = LZMA_OK;
  while (produced < limit && result == LZMA_OK) {
    if (produced == out.size()) out.resize(NextCapacity(out.size(), limit));
    stream.next_out = out.data() + produced;
    stream.avail_out = out.size() - produced;
    const std::size_t before_in = stream.avail_in, before_out = stream.avail_out;
    result = lzma_code(&stream, LZMA_RUN);
    produced = out.size() - stream.avail_out;
    // A pass that neither reads nor writes ends the loop, so cut-short input cannot spin it.
    if (stream.avail_in == before_in && stream.avail_out == before_out) break;  // input used up
  }
  lzma_end(&stream);
  // LZMA_BUF_ERROR is kept like end of stream, so a truncated body returns what was decoded.
  if (result != LZMA_OK && result != LZMA_STREAM_END && result != LZMA_BUF_ERROR)
    throw SwfError("The compressed movie data is corrupt (LZMA)");
  out.resize(produced);
  return out;
}

}  // namespace

MovieContainer OpenContainer(const std::vector<std::uint8_t>& file_bytes) {
  if (file_bytes.size() < 8) throw SwfError("The file is too short to be an SWF movie");
  const char sig0 = static_cast<char>(file_bytes[0]);
  if ((sig0 != 'F' && sig0 != 'C' && sig0 != 'Z') || file_bytes[1] != 'W' || file_bytes[2] != 'S')
    throw SwfError("The file is not an SWF movie (unknown signature)");
  MovieContainer container;
  container.compression = sig0;
  container.version = file_bytes[3];
  container.file_length = ReadLe32(file_bytes.data() + 4);
  const std::uint8_t* data = file_bytes.data() + 8;
  const std::size_t size = file_bytes.size() - 8;
  const std::size_t limit = BodyLimit(container.file_length);
  switch (sig0) {
    case 'F':
      container.body.assign(data, data + std::min(size, limit));
      break;
    case 'C':
      container.body = InflateBody(data, size, limit);
      break;
    default:
      container.body = UnpackLzmaBody(data, size, limit);
      break;
  }
  return container;
}

}  // namespace gleam::player

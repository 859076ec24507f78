#include "converter/gif/lzw_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "converter/gif/byte_output.h"
#include "converter/gif/gif_exception.h"
#include "converter/gif/lzw_string_tables.h"

namespace gleam::gif {

// ---- Streams

std::size_t TGIFStream::Read(std::uint8_t*, std::size_t) {
  throw GIFException(kMsgInvalidStreamOperation);
}

std::int64_t TGIFStream::Seek(std::int64_t, int) {
  throw GIFException(kMsgInvalidStreamOperation);
}

TGIFWriter::~TGIFWriter() {
  try {
    Flush();
  } catch (...) {
    // A failing target stream is noticed by the document's stream check.
  }
}

void TGIFWriter::Write(const std::uint8_t* data, std::size_t count) {
  while (count > 0) {
    const std::size_t room = static_cast<std::size_t>(kBlockSize - pending_);
    const std::size_t part = std::min(count, room);
    std::memcpy(buffer_.data() + pending_, data, part);
    pending_ += static_cast<int>(part);
    dirty_ = true;
    data += part;
    count -= part;
    if (pending_ == kBlockSize) WriteFullBlock();
  }
}

void TGIFWriter::WriteFullBlock() {
  buffer_[0] = 255;
  target_.write(reinterpret_cast<const char*>(buffer_.data()), kBlockSize);
  pending_ = 1;
  dirty_ = false;
}

void TGIFWriter::Flush() {
  if (pending_ > 1) {
    buffer_[0] = static_cast<std::uint8_t>(pending_ - 1);
    target_.write(reinterpret_cast<const char*>(buffer_.data()), pending_);
  }
  pending_ = 1;
  dirty_ = false;
}

// ---- Hash table

void THashTable::Clear() {
  std::memset(slots_.data(), 0xFF, sizeof(slots_));
}

// ---- Shared framing

void TGIFEncoder::ColorNotInTable() {
  throw GIFException(kMsgColorNotInTable);
}

void TGIFEncoder::Compress(std::ostream& stream, int bits_per_pixel, int width, int height, bool interlace,
                           const std::uint8_t* indices, int color_limit) {
  bits_per_pixel_ = std::clamp(bits_per_pixel, 2, 8);  // indices are bytes
  WriteU8(stream, static_cast<std::uint8_t>(bits_per_pixel_));

  color_limit_ = color_limit;
  width_ = width;
  height_ = height;
  interlace_ = interlace;
  initial_code_width_ = bits_per_pixel_ + 1;
  code_width_ = initial_code_width_;
  max_code_ = (1 << code_width_) - 1;
  clear_code_ = 1 << bits_per_pixel_;
  eoi_code_ = clear_code_ + 1;
  first_free_code_ = clear_code_ + 2;
  bit_buffer_ = 0;
  pending_bits_ = 0;
  clear_pending_ = false;
  pixels_left_ =
      static_cast<std::size_t>(width > 0 ? width : 0) * static_cast<std::size_t>(height > 0 ? height : 0);

  // Interlaced frames are read in the four GIF passes: every 8th row from 0, every 8th
  // from 4, every 4th from 2, every 2nd from 1.
  std::vector<std::uint8_t> interlaced;
  pixels_ = indices;
  if (interlace && indices != nullptr && pixels_left_ > 0) {
    interlaced.reserve(pixels_left_);
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int row = kStart[pass]; row < height; row += kStep[pass]) {
        const std::uint8_t* line = indices + static_cast<std::size_t>(row) * width;
        interlaced.insert(interlaced.end(), line, line + width);
      }
    }
    pixels_ = interlaced.data();
  }

  {
    TGIFWriter writer(stream);  // flushes its pending sub-block on every way out
    writer_ = &writer;
    try {
      if (pixels_ != nullptr && pixels_left_ > 0) DoCompress();
      Output(eoi_code_);
    } catch (...) {
      writer_ = nullptr;
      throw;
    }
    writer.Flush();
    writer_ = nullptr;
  }
  WriteU8(stream, 0x00);
}

// ---- LZW

void TLZWEncoder::Output(int code) {
  PackCode(code);
  if (clear_pending_) {
    code_width_ = initial_code_width_;
    max_code_ = (1 << code_width_) - 1;
    clear_pending_ = false;
  } else if (next_free_code_ > max_code_) {
    ++code_width_;
    max_code_ = code_width_ == 12 ? 4096 : (1 << code_width_) - 1;
  }
}

void TLZWEncoder::Clear() {
  clear_pending_ = true;
  Output(clear_code_);
  next_free_code_ = static_cast<std::uint16_t>(first_free_code_);
}

void TLZWEncoder::DoCompress() {
  Clear();
  const auto run = [this](auto& strings) {
    if (color_limit_ >= (1 << bits_per_pixel_)) {
      CompressPixels<false>(strings);
    } else {
      CompressPixels<true>(strings);
    }
  };
  // Indices are below 2^bits_per_pixel, so a table with that many rows holds every string.
  if (bits_per_pixel_ <= 2) {
    DirectStringTable<2> strings;
    run(strings);
  } else if (bits_per_pixel_ <= 4) {
    DirectStringTable<4> strings;
    run(strings);
  } else {
    DirectStringTable<8> strings;
    run(strings);
  }
}

// The string matching loop. All state lives in locals so that the byte stores do not force
// it back into memory; emitting and widening are those of Output(). Finished bytes collect
// in a local buffer that is handed to the writer in chunks (eight bytes are stored at a
// time, so it has slack).
//
// Whether the string goes on or a code is emitted is a branch that the processor predicts
// well when codes are rare (flat pictures: long strings) or come at almost every pixel
// (noise), and badly in between (dithered pictures). There the branch-free step is faster:
// it masks the emitted bits to nothing and sends the new string to the table's spare cell
// when the string goes on. The pixels are taken in blocks, and each block runs the step that
// suits the share of codes emitted in the block before; both give the same code stream.
template <bool kCheckLimit, typename StringTable>
void TLZWEncoder::CompressPixels(StringTable& strings) {
  constexpr int kLastCode = 4095;
  constexpr std::ptrdiff_t kChunk = 1024;
  constexpr std::ptrdiff_t kBlock = 4096;
  std::array<std::uint8_t, kChunk + 16> chunk;
  std::uint8_t* const chunk_begin = chunk.data();
  std::uint8_t* out = chunk_begin;

  TGIFWriter& writer = *writer_;
  const std::uint8_t* pixel = pixels_;
  const std::uint8_t* const end = pixels_ + pixels_left_;
  const std::uint32_t limit = static_cast<std::uint32_t>(color_limit_);
  const int initial_width = initial_code_width_;
  const int clear_code = clear_code_;
  int width = code_width_;
  int max_code = max_code_;
  int next_free = next_free_code_;
  std::uint64_t bits = bit_buffer_;
  int pending = pending_bits_;
  // The branch-free step is valid while the next free code needs no wider codes and no clear.
  int last_plain_code = std::min(max_code, kLastCode - 1);
  std::uint32_t emitted = 0;  // codes emitted for strings, to choose the step

  const auto put_bytes = [&] {
    static_assert(std::endian::native == std::endian::little);
    std::memcpy(out, &bits, sizeof bits);
    const int whole = pending >> 3;
    out += whole;
    bits >>= 8 * whole;
    pending &= 7;
  };
  const auto emit = [&](std::uint32_t code) {
    bits |= std::uint64_t{code} << pending;
    pending += width;
    put_bytes();
  };
  const auto hand_over = [&] {
    writer.Write(chunk_begin, static_cast<std::size_t>(out - chunk_begin));
    out = chunk_begin;
  };
  const auto store_state = [&] {
    hand_over();
    code_width_ = width;
    max_code_ = max_code;
    next_free_code_ = static_cast<std::uint16_t>(next_free);
    bit_buffer_ = static_cast<std::uint32_t>(bits);
    pending_bits_ = pending;
  };
  const auto check_limit = [&](std::uint32_t index) {
    if (kCheckLimit && index >= limit) {
      store_state();
      ColorNotInTable();
    }
  };
  // The string `cell` (prefix, index) is not in the table: the prefix's code goes out.
  const auto end_string = [&](std::uint32_t prefix, std::uint32_t cell) {
    ++emitted;
    emit(prefix);
    if (next_free > max_code) {
      ++width;
      max_code = width == 12 ? 4096 : (1 << width) - 1;
    }
    if (next_free < kLastCode) {
      strings.AddAt(cell, next_free++, ~0u);
    } else {
      // Clear code at the current width, then back to the initial width.
      emit(static_cast<std::uint32_t>(clear_code));
      width = initial_width;
      max_code = (1 << width) - 1;
      strings.Reset();
      next_free = first_free_code_;
    }
    last_plain_code = std::min(max_code, kLastCode - 1);
  };

  std::uint32_t prefix = *pixel++;
  if (kCheckLimit && prefix >= limit) ColorNotInTable();
  bool branch_free = false;
  while (pixel != end) {
    const std::uint8_t* const stop = end - pixel > kBlock ? pixel + kBlock : end;
    const std::uint32_t emitted_before = emitted;
    if (branch_free) {
      for (; pixel != stop; ++pixel) {
        const std::uint32_t index = *pixel;
        check_limit(index);
        const std::uint32_t cell = StringTable::Cell(prefix, index);
        const std::uint32_t code = strings.At(cell);
        const std::uint32_t missing =
            std::uint32_t{0} - static_cast<std::uint32_t>(code == 0);  // all or none
        if ((missing & static_cast<std::uint32_t>(last_plain_code - next_free)) >> 31 != 0) {
          end_string(prefix, cell);
          prefix = index;
        } else {
          bits |= (std::uint64_t{prefix} << pending) & (std::uint64_t{0} - (missing & 1));
          pending += width & static_cast<int>(missing);
          put_bytes();
          strings.AddAt(cell, next_free, missing);
          next_free += static_cast<int>(missing & 1);
          emitted += missing & 1;
          prefix = code ^ ((code ^ index) & missing);
        }
        if (out - chunk_begin >= kChunk) hand_over();
      }
    } else {
      for (; pixel != stop; ++pixel) {
        const std::uint32_t index = *pixel;
        check_limit(index);
        const std::uint32_t cell = StringTable::Cell(prefix, index);
        const std::uint32_t code = strings.At(cell);
        if (code != 0) {
          prefix = code;
          continue;
        }
        end_string(prefix, cell);
        prefix = index;
        if (out - chunk_begin >= kChunk) hand_over();
      }
    }
    // Codes for between an eighth and a half of the pixels: no steady prediction.
    const std::uint32_t codes = emitted - emitted_before;
    const auto pixels = static_cast<std::uint32_t>(kBlock);
    branch_free = codes * 8 >= pixels && codes * 2 <= pixels;
  }
  store_state();
  Output(static_cast<int>(prefix));
}

// ---- Run-length stand-in

void TRLEEncoder::Output(int code) {
  PackCode(code);
}

void TRLEEncoder::Clear() {
  Output(clear_code_);
  codes_since_clear_ = 0;
}

void TRLEEncoder::DoCompress() {
  // Every index is sent as its own literal code. A decoder adds one table entry per code
  // after the first following a clear, and widens its codes once its next entry reaches
  // 2^width; a clear before that keeps every code at the initial width.
  const int codes_per_clear = (1 << initial_code_width_) - first_free_code_;
  Clear();
  for (std::size_t position = 0; position < pixels_left_; ++position) {
    const int index = pixels_[position];
    if (index >= color_limit_) ColorNotInTable();
    if (codes_since_clear_ == codes_per_clear) Clear();
    Output(index);
    ++codes_since_clear_;
  }
}

// ---- Selection

std::unique_ptr<TGIFEncoder> CreateEncoder(TGIFEncoding encoding) {
  if (encoding == encRunLength) return std::make_unique<TRLEEncoder>();
  return std::make_unique<TLZWEncoder>();
}

}  // namespace gleam::gif

#include "converter/gif/lzw_encoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "converter/gif/byte_output.h"
#include "converter/gif/gif_exception.h"
#include "converter/gif/lzw_string_tables.h"

namespace gleam::gif {

// ---- Streams

std::size_t TGIFStream::Read(std::uint8_t*, std::size_t) { throw GIFException(kMsgInvalidStreamOperation); }

std::int64_t TGIFStream::Seek(std::int64_t, int) { throw GIFException(kMsgInvalidStreamOperation); }

TGIFWriter::~TGIFWriter() {
  try {
    Flush();
  } catch (...) {
    // A failing target stream is noticed by the document's stream check.
  }
}

void TGIFWriter::Write(const std::uint8_t* data, std::size_t count) {
  for (std::size_t index = 0; index < count; ++index) WriteByte(data[index]);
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

void THashTable::Clear() { std::memset(slots_.data(), 0xFF, sizeof(slots_)); }

// ---- Shared framing

void TGIFEncoder::ColorNotInTable() { throw GIFException(kMsgColorNotInTable); }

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
  pixels_left_ = static_cast<std::size_t>(width > 0 ? width : 0) * static_cast<std::size_t>(height > 0 ? height : 0);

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

// The string matching loop. All state lives in locals so that the byte stores of the
// writer do not force it back into memory; emitting and widening are those of Output().
template <bool kCheckLimit, typename StringTable>
void TLZWEncoder::CompressPixels(StringTable& strings) {
  constexpr int kLastCode = 4095;
  TGIFWriter& writer = *writer_;
  const std::uint8_t* pixel = pixels_;
  const std::uint8_t* const end = pixels_ + pixels_left_;
  const std::uint32_t limit = static_cast<std::uint32_t>(color_limit_);
  const int initial_width = initial_code_width_;
  const int clear_code = clear_code_;
  int width = code_width_;
  int max_code = max_code_;
  int next_free = next_free_code_;
  std::uint32_t bits = bit_buffer_;
  int pending = pending_bits_;

  const auto emit = [&](std::uint32_t code) {
    bits |= code << pending;
    pending += width;
    while (pending >= 8) {
      writer.WriteByte(static_cast<std::uint8_t>(bits));
      bits >>= 8;
      pending -= 8;
    }
  };
  const auto store_state = [&] {
    code_width_ = width;
    max_code_ = max_code;
    next_free_code_ = static_cast<std::uint16_t>(next_free);
    bit_buffer_ = bits;
    pending_bits_ = pending;
  };

  std::uint32_t prefix = *pixel++;
  if (kCheckLimit && prefix >= limit) ColorNotInTable();
  while (pixel != end) {
    const std::uint32_t index = *pixel++;
    if (kCheckLimit && index >= limit) {
      store_state();
      ColorNotInTable();
    }
    const int code = strings.Find(prefix, index);
    if (code >= 0) {
      prefix = static_cast<std::uint32_t>(code);
      continue;
    }
    emit(prefix);
    if (next_free > max_code) {
      ++width;
      max_code = width == 12 ? 4096 : (1 << width) - 1;
    }
    if (next_free < kLastCode) {
      strings.Add(prefix, index, next_free++);
    } else {
      // Clear code at the current width, then back to the initial width.
      emit(static_cast<std::uint32_t>(clear_code));
      width = initial_width;
      max_code = (1 << width) - 1;
      strings.Reset();
      next_free = first_free_code_;
    }
    prefix = index;
  }
  store_state();
  Output(static_cast<int>(prefix));
}

// ---- Run-length stand-in

void TRLEEncoder::Output(int code) { PackCode(code); }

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

#pragma once

// Compression of a frame's indices into GIF image data: the LZW minimum code size byte, the
// code stream in data sub-blocks of at most 255 bytes, and the block terminator.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>

#include "converter/gif/gif_defaults.h"

namespace gleam::gif {

// A write-only stream adapter: reading or seeking fails with "Invalid stream operation".
class TGIFStream {
 public:
  virtual ~TGIFStream() = default;
  virtual void Write(const std::uint8_t* data, std::size_t count) = 0;
  std::size_t Read(std::uint8_t* data, std::size_t count);
  std::int64_t Seek(std::int64_t offset, int origin);
};

// Packs bytes into GIF data sub-blocks: a length byte followed by up to 255 data bytes.
// The target stream receives whole sub-blocks.
class TGIFWriter final : public TGIFStream {
 public:
  explicit TGIFWriter(std::ostream& target) : target_(target) {}
  // Flushes the pending sub-block (without throwing).
  ~TGIFWriter() override;
  TGIFWriter(const TGIFWriter&) = delete;
  TGIFWriter& operator=(const TGIFWriter&) = delete;

  void WriteByte(std::uint8_t byte) {
    buffer_[pending_++] = byte;
    dirty_ = true;
    if (pending_ == kBlockSize) WriteFullBlock();
  }
  void Write(const std::uint8_t* data, std::size_t count) override;
  // Writes the partly filled sub-block, if any.
  void Flush();

 private:
  static constexpr int kBlockSize = 256;
  void WriteFullBlock();

  std::ostream& target_;
  std::array<std::uint8_t, kBlockSize> buffer_{};
  int pending_ = 1;  // byte 0 is reserved for the length
  bool dirty_ = false;
};

// An LZW string table: 8009 (prime) slots of 32 bits, each key x 4096 + code; a slot
// with all bits set is empty. Keys are prefix x 256 + index, at most 20 bits. Compact
// (32 KiB) but slower than the direct table TLZWEncoder runs on.
class THashTable {
 public:
  static constexpr int kSize = 8009;
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

  THashTable() { Clear(); }

  void Clear();
  void Insert(std::uint32_t key, int code) {
    int slot = HomeSlot(key);
    while (!IsEmpty(slots_[slot])) slot = NextSlot(slot);
    slots_[slot] = (key << 12) | static_cast<std::uint32_t>(code);
  }
  // The code stored for key, or -1.
  int Lookup(std::uint32_t key) const {
    const std::uint32_t wanted = key << 12;
    int slot = HomeSlot(key);
    for (;;) {
      const std::uint32_t value = slots_[slot];
      if (IsEmpty(value)) return -1;
      if ((value & ~0xFFFu) == wanted) return static_cast<int>(value & 0xFFFu);
      slot = NextSlot(slot);
    }
  }

  static int HomeSlot(std::uint32_t key) { return static_cast<int>((key ^ (key >> 4)) % kSize); }
  // Step d = kSize - h (1 for slot 0): h - d, wrapped into the table.
  static int NextSlot(int slot) {
    const int step = slot == 0 ? 1 : kSize - slot;
    slot -= step;
    return slot < 0 ? slot + kSize : slot;
  }
  static bool IsEmpty(std::uint32_t value) { return value >= 0xFFFFF000u; }

 private:
  std::array<std::uint32_t, kSize> slots_;
};

// Shared state and framing of the two encoders.
class TGIFEncoder {
 public:
  virtual ~TGIFEncoder() = default;

  // Writes the complete image data of one frame: minimum code size byte, the code stream in
  // sub-blocks, terminator 0x00. An index not below `color_limit` fails with "Color not in
  // color table"; the bytes produced so far stay in the stream and no terminator is written.
  // `indices` may be null (then only the end-of-information code is written).
  void Compress(std::ostream& stream, int bits_per_pixel, int width, int height, bool interlace,
                const std::uint8_t* indices, int color_limit);

 protected:
  virtual void Output(int code) = 0;
  virtual void Clear() = 0;
  virtual void DoCompress() = 0;

  // Puts `code` above the pending bits and hands every whole byte to the writer; after the
  // end-of-information code the last partial byte too.
  void PackCode(int code) {
    bit_buffer_ |= static_cast<std::uint32_t>(code) << pending_bits_;
    pending_bits_ += code_width_;
    while (pending_bits_ >= 8) {
      writer_->WriteByte(static_cast<std::uint8_t>(bit_buffer_));
      bit_buffer_ >>= 8;
      pending_bits_ -= 8;
    }
    if (code == eoi_code_ && pending_bits_ > 0) {
      writer_->WriteByte(static_cast<std::uint8_t>(bit_buffer_));
      bit_buffer_ = 0;
      pending_bits_ = 0;
    }
  }
  [[noreturn]] static void ColorNotInTable();

  TGIFWriter* writer_ = nullptr;
  int color_limit_ = 0;
  int bits_per_pixel_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool interlace_ = false;
  const std::uint8_t* pixels_ = nullptr;  // read in place (interlaced: a reordered copy)
  std::size_t pixels_left_ = 0;

  int initial_code_width_ = 0;
  int code_width_ = 0;
  int max_code_ = 0;
  int clear_code_ = 0;
  int eoi_code_ = 0;
  int first_free_code_ = 0;
  std::uint32_t bit_buffer_ = 0;
  int pending_bits_ = 0;
  bool clear_pending_ = false;
};

// GIF LZW: greedy string matching, codes up to 4094, a clear code when the table is full.
// The matching runs on a direct string table (lzw_string_tables.h) rather than on
// THashTable: same codes, about twice the speed.
class TLZWEncoder final : public TGIFEncoder {
 protected:
  void Output(int code) override;
  void Clear() override;
  void DoCompress() override;

 private:
  template <bool kCheckLimit, typename StringTable>
  void CompressPixels(StringTable& strings);

  std::uint16_t next_free_code_ = 0;
};

// LZW-decodable data without string matching: every index is written as its own code,
// with a clear code before the decoder's table would grow the code width.
class TRLEEncoder final : public TGIFEncoder {
 protected:
  void Output(int code) override;
  void Clear() override;
  void DoCompress() override;

 private:
  int codes_since_clear_ = 0;
};

// The encoder selected by `encoding`.
std::unique_ptr<TGIFEncoder> CreateEncoder(TGIFEncoding encoding);

}  // namespace gleam::gif

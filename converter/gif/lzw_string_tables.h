#pragma once

// The string tables the LZW encoder's matching loop can run on. Both answer "which code
// has the string (prefix code, index)?" exactly, so the code stream never depends on which
// one is used; they differ only in speed.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "converter/gif/lzw_encoder.h"

namespace gleam::gif {

// THashTable with a one-entry memo per prefix code (the last index looked up after it and
// the resulting code), which answers most lookups of real pictures without hashing.
class HashedStringTable {
 public:
  using Memo = std::array<std::uint32_t, 4096>;  // index << 16 | code; all bits set = empty

  HashedStringTable(THashTable& table, Memo& memo) : table_(table), memo_(memo.data()) {}

  int Find(std::uint32_t prefix, std::uint32_t index) {
    const std::uint32_t cell = memo_[prefix];
    if ((cell >> 16) == index) return static_cast<int>(cell & 0xFFFFu);
    const int code = table_.Lookup((prefix << 8) | index);
    if (code >= 0) memo_[prefix] = (index << 16) | static_cast<std::uint32_t>(code);
    return code;
  }
  void Add(std::uint32_t prefix, std::uint32_t index, int code) {
    table_.Insert((prefix << 8) | index, code);
    memo_[prefix] = (index << 16) | static_cast<std::uint32_t>(code);
  }
  void Reset() {
    table_.Clear();
    std::fill_n(memo_, 4096, 0xFFFFFFFFu);
  }

 private:
  THashTable& table_;
  std::uint32_t* memo_;
};

// A direct array of 4096 x 2^kIndexBits cells, cell = code (0 = none; real codes are at
// least 6). Only the cells in use are cleared again, so the array is shared by all
// encoders of a thread and never refilled as a whole.
template <int kIndexBits>
class DirectStringTable {
 public:
  DirectStringTable() : cells_(Storage()) {}
  ~DirectStringTable() { Reset(); }
  DirectStringTable(const DirectStringTable&) = delete;
  DirectStringTable& operator=(const DirectStringTable&) = delete;

  int Find(std::uint32_t prefix, std::uint32_t index) const {
    const std::uint16_t code = cells_[(prefix << kIndexBits) | index];
    return code != 0 ? code : -1;
  }
  void Add(std::uint32_t prefix, std::uint32_t index, int code) {
    const std::uint32_t cell = (prefix << kIndexBits) | index;
    cells_[cell] = static_cast<std::uint16_t>(code);
    used_[used_count_++] = cell;
  }
  void Reset() {
    for (int i = 0; i < used_count_; ++i) cells_[used_[i]] = 0;
    used_count_ = 0;
  }

 private:
  static std::uint16_t* Storage() {
    thread_local std::vector<std::uint16_t> storage(std::size_t{4096} << kIndexBits, 0);
    return storage.data();
  }

  std::uint16_t* cells_;
  std::array<std::uint32_t, 4096> used_;
  int used_count_ = 0;
};

}  // namespace gleam::gif

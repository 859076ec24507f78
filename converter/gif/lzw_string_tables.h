#pragma once

// The string table of the LZW encoder's matching loop. It answers "which code has the
// string (prefix code, index)?" exactly as THashTable does, so the code stream is the same;
// it only answers faster.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>


namespace gleam::gif {

// A direct array of 2^kIndexBits x 4096 cells, cell (index, prefix) = code (0 = none; real
// codes are at least 6). Rows are per index, so that the strings a run of one index walks
// through (consecutive new codes) share cache lines. Only the cells in use are cleared
// again, so the array is shared by all encoders of a thread and never refilled as a whole.
template <int kIndexBits>
class DirectStringTable {
 public:
  DirectStringTable() : cells_(Storage()) {}
  ~DirectStringTable() { Reset(); }
  DirectStringTable(const DirectStringTable&) = delete;
  DirectStringTable& operator=(const DirectStringTable&) = delete;

  int Find(std::uint32_t prefix, std::uint32_t index) const {
    const std::uint16_t code = cells_[(index << 12) | prefix];
    return code != 0 ? code : -1;
  }
  void Add(std::uint32_t prefix, std::uint32_t index, int code) {
    const std::uint32_t cell = (index << 12) | prefix;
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

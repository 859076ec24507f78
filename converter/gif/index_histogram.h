#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gleam::gif {

// How often each of the 256 index values occurs in `indices`. Four interleaved tables keep a
// run of one index from waiting on its own previous increment.
inline std::array<std::int64_t, 256> CountIndices(const std::vector<std::uint8_t>& indices) {
  std::array<std::array<std::uint32_t, 256>, 4> lanes{};  // each lane counts at most a quarter
  const std::uint8_t* data = indices.data();
  const std::size_t size = indices.size();
  std::size_t p = 0;
  for (; p + 4 <= size; p += 4) {
    ++lanes[0][data[p]];
    ++lanes[1][data[p + 1]];
    ++lanes[2][data[p + 2]];
    ++lanes[3][data[p + 3]];
  }
  for (; p < size; ++p) ++lanes[0][data[p]];
  std::array<std::int64_t, 256> counts{};
  for (int index = 0; index < 256; ++index) {
    counts[index] = std::int64_t{lanes[0][index]} + lanes[1][index] + lanes[2][index] + lanes[3][index];
  }
  return counts;
}

}  // namespace gleam::gif

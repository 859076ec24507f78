#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "player/avm1/engine.h"

namespace gleam::avm1 {

// Array.sort and Array.sortOn options.
enum SortOption : std::uint32_t {
  kSortCaseInsensitive = 1,
  kSortDescending = 2,
  kSortUniqueSort = 4,
  kSortReturnIndexedArray = 8,
  kSortNumeric = 16,
};

// Negative, zero or positive as a is before, equal to or after b.
using SortCompare = std::function<int(const Value& a, const Value& b)>;

// Flash's comparison of two items without a compare function: numerically when both are
// numbers and NUMERIC is set (NaN after every number), otherwise as strings, optionally
// ignoring case.
int CompareItems(Engine& engine, const Value& a, const Value& b, std::uint32_t options);

// Sorts the positions 0..n-1 of `items` in place with Flash's quicksort (the order of equal
// items follows from it). Returns false when UNIQUESORT is asked for and two items compared
// equal. The compare function may run script code and throw; `order` is then unchanged.
bool SortOrder(std::vector<std::size_t>& order, const std::vector<Value>& items, const SortCompare& compare,
               bool unique);

}  // namespace gleam::avm1

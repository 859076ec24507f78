#pragma once

#include <utility>
#include <vector>

namespace gleam::gif {

// The optimizer's one sort: a quicksort in decreasing order of `key` that takes the element
// in the middle as its pivot. It is not stable; the order it gives equal keys is part of the
// files written, so every sort of the optimizer goes through this one procedure.
template <typename T, typename Key>
void MiddlePivotSort(std::vector<T>& items, int left, int right, const Key& key) {
  int i = 0;
  do {
    i = left;
    int j = right;
    const auto pivot = key(items[static_cast<std::size_t>((left + right) / 2)]);
    do {
      while (key(items[static_cast<std::size_t>(i)]) > pivot) ++i;
      while (key(items[static_cast<std::size_t>(j)]) < pivot) --j;
      if (i <= j) {
        std::swap(items[static_cast<std::size_t>(i)], items[static_cast<std::size_t>(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (left < j) MiddlePivotSort(items, left, j, key);
    left = i;
  } while (i < right);
}

template <typename T, typename Key>
void MiddlePivotSort(std::vector<T>& items, const Key& key) {
  if (items.size() > 1) MiddlePivotSort(items, 0, static_cast<int>(items.size()) - 1, key);
}

}  // namespace gleam::gif

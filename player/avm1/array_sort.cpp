#include "player/avm1/array_sort.h"

#include <cmath>
#include <utility>

#include "player/avm1/string_case.h"

namespace gleam::avm1 {
namespace {

int CompareText(const std::u16string& a, const std::u16string& b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Partitions around the first item and recurses into the smaller side first, looping on the
// larger, so the depth stays logarithmic whatever the compare function answers.
class QuickSort {
 public:
  QuickSort(std::vector<std::size_t>& order, const std::vector<Value>& items, const SortCompare& compare)
      : order_(order), items_(items), compare_(compare) {}

  void Run(std::ptrdiff_t lo, std::ptrdiff_t hi) {
    while (lo < hi) {
      const std::ptrdiff_t p = Partition(lo, hi);
      if (p - lo < hi - p) {
        Run(lo, p - 1);
        lo = p + 1;
      } else {
        Run(p + 1, hi);
        hi = p - 1;
      }
    }
  }
  bool found_equal = false;

 private:
  int Compare(std::size_t a, std::size_t b) {
    const int c = compare_(items_[a], items_[b]);
    if (c == 0) found_equal = true;
    return c;
  }

  std::ptrdiff_t Partition(std::ptrdiff_t lo, std::ptrdiff_t hi) {
    const std::size_t pivot = order_[static_cast<std::size_t>(lo)];
    std::ptrdiff_t i = lo + 1;
    std::ptrdiff_t j = hi;
    while (true) {
      while (i <= j && Compare(pivot, At(i)) > 0) ++i;
      while (j >= i && Compare(pivot, At(j)) < 0) --j;
      if (i >= j) break;
      std::swap(order_[static_cast<std::size_t>(i)], order_[static_cast<std::size_t>(j)]);
      ++i;
      --j;
    }
    std::swap(order_[static_cast<std::size_t>(lo)], order_[static_cast<std::size_t>(j)]);
    return j;
  }
  std::size_t At(std::ptrdiff_t i) const { return order_[static_cast<std::size_t>(i)]; }

  std::vector<std::size_t>& order_;
  const std::vector<Value>& items_;
  const SortCompare& compare_;
};

}  // namespace

int CompareItems(Engine& engine, const Value& a, const Value& b, std::uint32_t options) {
  if ((options & kSortNumeric) && a.IsNumber() && b.IsNumber()) {
    const double x = a.number();
    const double y = b.number();
    if (std::isnan(x)) return std::isnan(y) ? 0 : 1;
    if (std::isnan(y)) return -1;
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (options & kSortCaseInsensitive)
    return CompareText(ToLowerText(engine.ToText(a)), ToLowerText(engine.ToText(b)));
  return CompareText(engine.ToText(a), engine.ToText(b));
}

bool SortOrder(std::vector<std::size_t>& order, const std::vector<Value>& items, const SortCompare& compare,
               bool unique) {
  std::vector<std::size_t> work = order;
  QuickSort sort(work, items, compare);
  if (!work.empty()) sort.Run(0, static_cast<std::ptrdiff_t>(work.size()) - 1);
  if (unique && sort.found_equal) return false;
  order = std::move(work);
  return true;
}

}  // namespace gleam::avm1

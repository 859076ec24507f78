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

// Flash's quicksort: the first item of a range is the pivot; the left scan passes items
// below it, the right scan passes items not below it down to the range's start; two-item
// ranges take one comparison. Ranges wait on an explicit stack (left before right, as a
// recursive sort would take them), so a hostile compare function cannot deepen the C++ stack.
class QuickSort {
 public:
  QuickSort(std::vector<std::size_t>& order, const std::vector<Value>& items, const SortCompare& compare)
      : order_(order), items_(items), compare_(compare) {}

  void Run() {
    std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> pending;
    pending.emplace_back(0, static_cast<std::ptrdiff_t>(order_.size()) - 1);
    while (!pending.empty()) {
      const auto [lo, hi] = pending.back();
      pending.pop_back();
      if (lo >= hi) continue;
      if (hi - lo == 1) {
        if (Compare(At(lo), At(hi)) > 0) Swap(lo, hi);
        continue;
      }
      const std::ptrdiff_t p = Partition(lo, hi);
      pending.emplace_back(p + 1, hi);
      pending.emplace_back(lo, p - 1);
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
    const std::size_t pivot = At(lo);
    std::ptrdiff_t i = lo + 1;
    std::ptrdiff_t j = hi;
    while (true) {
      while (i <= j && Compare(pivot, At(i)) > 0) ++i;
      while (j > lo && Compare(pivot, At(j)) <= 0) --j;
      if (i >= j) break;
      Swap(i, j);
    }
    Swap(lo, j);
    return j;
  }
  std::size_t At(std::ptrdiff_t i) const { return order_[static_cast<std::size_t>(i)]; }
  void Swap(std::ptrdiff_t a, std::ptrdiff_t b) {
    std::swap(order_[static_cast<std::size_t>(a)], order_[static_cast<std::size_t>(b)]);
  }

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
  sort.Run();
  if (unique && sort.found_equal) return false;
  order = std::move(work);
  return true;
}

}  // namespace gleam::avm1

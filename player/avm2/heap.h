#pragma once

#include <cstddef>
#include <vector>

namespace gleam::avm2 {

class Tracer;

// Everything the collector manages derives from GcCell. Cells are created only through
// Heap::Make and destroyed only by the collector (or when the heap goes).
class GcCell {
 public:
  GcCell() = default;
  GcCell(const GcCell&) = delete;
  GcCell& operator=(const GcCell&) = delete;
  virtual ~GcCell() = default;
  // Reports every cell this one refers to.
  virtual void Trace(Tracer&) const {}

 private:
  friend class Heap;
  friend class Tracer;
  GcCell* next_ = nullptr;
  bool marked_ = false;
};

class Tracer {
 public:
  void Mark(const GcCell* cell) {
    if (cell && !cell->marked_) {
      const_cast<GcCell*>(cell)->marked_ = true;
      pending_.push_back(cell);
    }
  }

 private:
  friend class Heap;
  std::vector<const GcCell*> pending_;
};

// A mark-and-sweep heap. Collection happens only at safe points chosen by the VM (between
// script runs), when no native frame holds a pointer that the roots do not reach.
class Heap {
 public:
  Heap() = default;
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;
  ~Heap();

  template <typename T, typename... Args>
  T* Make(Args&&... args) {
    T* cell = new T(static_cast<Args&&>(args)...);
    cell->next_ = cells_;
    cells_ = cell;
    ++count_;
    return cell;
  }

  // Marks from `mark_roots` and frees every cell not reached.
  template <typename MarkRoots>
  void Collect(MarkRoots&& mark_roots) {
    Tracer tracer;
    mark_roots(tracer);
    while (!tracer.pending_.empty()) {
      const GcCell* cell = tracer.pending_.back();
      tracer.pending_.pop_back();
      cell->Trace(tracer);
    }
    Sweep();
  }

  std::size_t cell_count() const { return count_; }
  std::size_t count_at_last_collection() const { return count_after_collection_; }

 private:
  void Sweep();

  GcCell* cells_ = nullptr;
  std::size_t count_ = 0;
  std::size_t count_after_collection_ = 0;
};

}  // namespace gleam::avm2

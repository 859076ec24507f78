/*
 * Frees heap cells: the destructor deletes every cell on the linked list, and Sweep unlinks and
 * deletes unmarked cells while clearing survivors' marks.
 */
#include "player/avm2/heap.h"

namespace gleam::avm2 {

Heap::~Heap() {
  while (cells_) {
    GcCell* next = cells_->next_;
    delete cells_;
    cells_ = next;
  }
}

void Heap::Sweep() {
  GcCell** link = &cells_;
  while (GcCell* cell = *link) {
    if (cell->marked_) {
      cell->marked_ = false;
      link = &cell->next_;
    } else {
      *link = cell->next_;
      delete cell;
      --count_;
    }
  }
  count_after_collection_ = count_;
}

}  // namespace gleam::avm2

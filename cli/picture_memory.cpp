#include "cli/picture_memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace gleam::cli {

void PrepareForPictureBuffers() {
  constexpr int kMiB = 1 << 20;
  // Every thread allocates from the main heap, large blocks included, and freed memory
  // stays for the next picture.
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, 256 * kMiB);
  mallopt(M_TRIM_THRESHOLD, 512 * kMiB);
  // The heap is grown once by a reserve that is marked for huge pages (a later growth would
  // be a mapping of its own without the mark); untouched parts of it cost no memory.
  mallopt(M_TOP_PAD, 256 * kMiB);
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  void* probe = std::malloc(kMiB);
  const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  // Only what this allocation added to the heap (nothing when the allocator is another one).
  const std::uintptr_t start = (before + page - 1) & ~(page - 1);
  if (probe != nullptr && after > start) madvise(reinterpret_cast<void*>(start), after - start, MADV_HUGEPAGE);
  std::free(probe);
  mallopt(M_TOP_PAD, 16 * kMiB);
}

}  // namespace gleam::cli

#include "base/start_up_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace orvane {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

}  // namespace

bool prepare_start_up_heap(std::size_t room) {
  // Freed big buffers stay in the heap for the next one instead of going
  // back to the kernel: the decoded pictures and the driver's texture copies
  // are a few MiB each, and memory fetched afresh is paid again in page
  // faults. One arena, so the pixels the decoder thread frees serve the main
  // thread's uploads instead of waiting in an arena of their own.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_ARENA_MAX, 1);

  // Whenever the heap grows, it grows by `room` more than asked: one
  // allocation now makes the room start-up will use, and the frees that
  // follow keep it (a trim leaves the pad in place).
  mallopt(M_TOP_PAD, static_cast<int>(room));
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  // Volatile, so that the compiler cannot leave out an allocation it sees unused.
  void* volatile probe = std::malloc(std::size_t{1} << 20);
  const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  std::free(probe);
  // No room made: a heap that does not grow by the break (a sanitizer's).
  if (before == static_cast<std::uintptr_t>(-1) || after <= before) return false;
  // The new room, whole huge pages of it. The kernel backs an aligned 2 MiB
  // of such a region with one huge page on its first touch, when it has one.
  const std::uintptr_t first = (before + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = after & ~(kHugePage - 1);
  if (last <= first) return false;
  return madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE) == 0;
}

}  // namespace orvane

/*
 * Gives the kernel advice about large buffers through madvise; the results are ignored, since
 * without it pages are still supplied on first touch.
 */
#include "network/freshmemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace network {

void BackFreshMemory(void *p, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  if (bytes < 16 * page) return;  // a few faults cost less than the call
  // The start is rounded up and the end down: with 4096-byte pages, 100000 bytes at address 5000
  // give the range 8192 to 102400.
  const uintptr_t first = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
  const uintptr_t last = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(page - 1);
  if (last > first) madvise(reinterpret_cast<void *>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)p;
  (void)bytes;
#endif
}

void AskHugePages(char *p, size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHuge = uintptr_t(2) << 20;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + size) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)size;
#endif
}

}  // namespace network

// Large blocks as mapped pages of their own, which grow by remapping instead
// of copying and ask for huge pages where the system offers them, so that a
// table of a million rows never holds two copies of its storage while it
// grows and takes few page faults to fill. Small blocks come from the heap.
#include "platform/Memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform {

namespace {
// Blocks from this size on are mapped pages of their own, in whole huge
// pages at a huge-page boundary, so that the system can back them with huge
// pages (what that buys: the ledger in docs/benchmarks.md).
constexpr std::size_t kMappedFrom = std::size_t{1} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// ThreadSanitizer does not see mremap, so address space that one thread's
// block left by remapping and another's then took would look shared: under
// it, blocks grow by a copy instead.
// Other systems have no mremap at all.
#if defined(__SANITIZE_THREAD__) || !defined(__linux__)
constexpr bool kRemap = false;
#else
constexpr bool kRemap = true;
#endif
// Huge pages asked for: a hint, and refused is fine.
void Hint(void* block, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
  madvise(block, bytes, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}
std::size_t HugePages(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

// Address space of `bytes` (whole huge pages) at a huge-page boundary, or
// MAP_FAILED; inaccessible unless `usable`.
void* AlignedRange(std::size_t bytes, bool usable) {
  const int protection = usable ? PROT_READ | PROT_WRITE : PROT_NONE;
  const int flags = MAP_PRIVATE | MAP_ANONYMOUS | (usable ? 0 : MAP_NORESERVE);
  void* range = mmap(nullptr, bytes + kHugePage, protection, flags, -1, 0);
  if (range == MAP_FAILED) return MAP_FAILED;
  const auto start = reinterpret_cast<std::uintptr_t>(range);
  const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  char* const first = static_cast<char*>(range) + (aligned - start);
  if (aligned > start) munmap(range, aligned - start);
  const std::size_t tail = kHugePage - (aligned - start);
  if (tail > 0) munmap(first + bytes, tail);
  return first;
}
}  // namespace

std::size_t BlockCapacity(std::size_t bytes) {
  return bytes < kMappedFrom ? bytes : HugePages(bytes);
}

void* GrowBlock(void* data, std::size_t used, std::size_t oldCapacity, std::size_t newCapacity) {
  if (newCapacity < kMappedFrom) {
    void* grown = std::realloc(data, newCapacity);
    if (grown == nullptr) throw std::bad_alloc();
    return grown;
  }
  newCapacity = HugePages(newCapacity);
  void* grown = MAP_FAILED;
#if defined(__linux__)
  if (oldCapacity >= kMappedFrom && kRemap) {
    // In place when the space behind is free, else moved (page tables only)
    // to a range that keeps the huge-page alignment.
    oldCapacity = HugePages(oldCapacity);
    grown = mremap(data, oldCapacity, newCapacity, 0);
    if (grown == MAP_FAILED) {
      void* target = AlignedRange(newCapacity, false);
      if (target != MAP_FAILED) {
        grown = mremap(data, oldCapacity, newCapacity, MREMAP_MAYMOVE | MREMAP_FIXED, target);
        if (grown == MAP_FAILED) munmap(target, newCapacity);
      }
    }
    if (grown == MAP_FAILED) throw std::bad_alloc();
    Hint(grown, newCapacity);
    return grown;
  }
#endif
  grown = AlignedRange(newCapacity, true);
  if (grown == MAP_FAILED) throw std::bad_alloc();
  Hint(grown, newCapacity);
  if (used > 0) std::memcpy(grown, data, used);
  FreeBlock(data, oldCapacity);
  return grown;
}

void FreeBlock(void* data, std::size_t capacity) {
  if (data == nullptr) return;
  if (capacity >= kMappedFrom) {
    munmap(data, HugePages(capacity));
  } else {
    std::free(data);
  }
}

}  // namespace platform

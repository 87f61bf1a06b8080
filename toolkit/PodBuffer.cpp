/*
 * Grows and frees raw byte blocks, with two strategies on Linux and plain realloc/free elsewhere.
 * On Linux a block below 1 MiB lives on the C heap, and a larger one is anonymous mapped memory,
 * resized with mremap so the kernel can move its pages instead of copying them. Free picks the
 * release call from the capacity alone, so it must be given the capacity the block was last grown
 * to.
 */
#include "toolkit/PodBuffer.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pod_buffer {

#if defined(__linux__)
namespace {
// Blocks from this size on are mapped pages of their own.
constexpr std::size_t kMappedFrom = std::size_t{1} << 20;
constexpr std::size_t kPage = 4096;
// Rounds up to whole pages: 1 MiB + 1 byte maps 1 MiB + 4096 bytes.
std::size_t Pages(std::size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }
}  // namespace

void* Grow(void* data, std::size_t used, std::size_t oldCapacity, std::size_t newCapacity) {
  if (newCapacity < kMappedFrom) {
    void* grown = std::realloc(data, newCapacity);
    if (grown == nullptr) throw std::bad_alloc();
    return grown;
  }
  void* grown = nullptr;
  if (oldCapacity >= kMappedFrom) {
    // Mapped to mapped: MREMAP_MAYMOVE lets the kernel relocate the pages, so the bytes keep their
    // contents without a copy.
    grown = mremap(data, Pages(oldCapacity), Pages(newCapacity), MREMAP_MAYMOVE);
  } else {
    // Crossing from the heap to a mapping: only the `used` bytes are copied, then the heap block
    // is freed.
    grown = mmap(nullptr, Pages(newCapacity), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                 -1, 0);
    if (grown != MAP_FAILED && used > 0) std::memcpy(grown, data, used);
    if (grown != MAP_FAILED) std::free(data);
  }
  if (grown == MAP_FAILED) throw std::bad_alloc();
  madvise(grown, Pages(newCapacity), MADV_HUGEPAGE);  // a hint; refused is fine
  return grown;
}

void Free(void* data, std::size_t capacity) {
  if (data == nullptr) return;
  if (capacity >= kMappedFrom) {
    munmap(data, Pages(capacity));
  } else {
    std::free(data);
  }
}
#else
void* Grow(void* data, std::size_t, std::size_t, std::size_t newCapacity) {
  void* grown = std::realloc(data, newCapacity);
  if (grown == nullptr) throw std::bad_alloc();
  return grown;
}
void Free(void* data, std::size_t) { std::free(data); }
#endif

}  // namespace pod_buffer

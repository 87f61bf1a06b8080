// Blocks from the C library's heap.
#include "platform/Memory.h"

#include <cstdlib>
#include <new>

namespace platform {

// Heap blocks hold exactly what is asked for.
std::size_t BlockCapacity(std::size_t bytes) { return bytes; }

// realloc keeps the contents by itself, so the used size and old capacity go unread.
void* GrowBlock(void* data, std::size_t, std::size_t, std::size_t newCapacity) {
  void* grown = std::realloc(data, newCapacity);
  if (grown == nullptr) throw std::bad_alloc();
  return grown;
}

void FreeBlock(void* data, std::size_t) { std::free(data); }

}  // namespace platform

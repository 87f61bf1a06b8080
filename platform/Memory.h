#pragma once
// Reserving memory for large growable blocks. Capacities are in bytes;
// BlockCapacity() is what a request of `bytes` gets. Growing keeps the first
// `used` bytes; it raises std::bad_alloc when no memory can be had.

#include <cstddef>

namespace platform {
std::size_t BlockCapacity(std::size_t bytes);
void* GrowBlock(void* data, std::size_t used, std::size_t oldCapacity, std::size_t newCapacity);
void FreeBlock(void* data, std::size_t capacity);
}  // namespace platform

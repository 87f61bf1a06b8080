#pragma once
// The few compiler built-ins the core uses, with plain fallbacks.

#include <cstdint>

namespace platform {

// The index of the lowest set bit; `bits` is not 0.
inline int FirstSetBit(std::uint32_t bits) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_ctz(bits);
#else
  int index = 0;
  while ((bits & 1u) == 0) {
    bits >>= 1;
    ++index;
  }
  return index;
#endif
}

// A hint that `address` is about to be written.
inline void PrefetchForWrite(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address, 1);
#else
  (void)address;
#endif
}

// A hint that `address` is about to be read.
inline void PrefetchForRead(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address, 0);
#else
  (void)address;
#endif
}

}  // namespace platform

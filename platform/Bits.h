#pragma once
// The few compiler built-ins the core uses, with plain fallbacks.

#include <cstdint>

namespace platform {

// The indexes of the lowest and the highest set bit; `bits` is not 0.
inline int FirstSetBit64(std::uint64_t bits) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_ctzll(bits);
#else
  int index = 0;
  while ((bits & 1u) == 0) {
    bits >>= 1;
    ++index;
  }
  return index;
#endif
}
inline int LastSetBit64(std::uint64_t bits) {
#if defined(__GNUC__) || defined(__clang__)
  return 63 - __builtin_clzll(bits);
#else
  int index = 0;
  while (bits >>= 1) ++index;
  return index;
#endif
}
inline int FirstSetBit(std::uint32_t bits) { return FirstSetBit64(bits); }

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

// Large blocks as address space of their own, reserved beyond what they
// hold and committed as they grow, so that a growing block is seldom copied
// and a table seldom holds two copies of its storage. Small blocks come from
// the heap.
#include "platform/Memory.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace platform {

namespace {
constexpr std::size_t kMappedFrom = std::size_t{1} << 20;
constexpr std::size_t kStep = std::size_t{2} << 20;
// Address space only: nothing is committed before it is asked for. At least
// a gigabyte, and twice what is asked for, so that a block grows in place
// and past a gigabyte is copied at most once per doubling. Not more: Wine
// keeps a byte per page of every reservation (a reservation of 64 GiB per
// block took 16 MiB of each process's memory for nothing, 150 MiB in all
// for a million records).
constexpr std::size_t kReserved = std::size_t{1} << 30;

std::size_t Steps(std::size_t bytes) { return (bytes + kStep - 1) / kStep * kStep; }

// How far the reservation that `data` starts goes on past `committed`.
std::size_t ReservedBehind(void* data, std::size_t committed) {
  MEMORY_BASIC_INFORMATION region{};
  char* behind = static_cast<char*>(data) + committed;
  if (::VirtualQuery(behind, &region, sizeof region) == 0) return 0;
  if (region.AllocationBase != data || region.State != MEM_RESERVE) return 0;
  return region.RegionSize;
}

void* Commit(void* at, std::size_t bytes) {
  return ::VirtualAlloc(at, bytes, MEM_COMMIT, PAGE_READWRITE);
}
}  // namespace

std::size_t BlockCapacity(std::size_t bytes) { return bytes < kMappedFrom ? bytes : Steps(bytes); }

void* GrowBlock(void* data, std::size_t used, std::size_t oldCapacity, std::size_t newCapacity) {
  if (newCapacity < kMappedFrom) {
    void* grown = std::realloc(data, newCapacity);
    if (grown == nullptr) throw std::bad_alloc();
    return grown;
  }
  newCapacity = Steps(newCapacity);
  if (oldCapacity >= kMappedFrom) {
    const std::size_t committed = Steps(oldCapacity);
    if (newCapacity <= committed) return data;
    if (ReservedBehind(data, committed) >= newCapacity - committed) {
      if (Commit(static_cast<char*>(data) + committed, newCapacity - committed) == nullptr) {
        throw std::bad_alloc();
      }
      return data;
    }
  }
  const std::size_t reserved = newCapacity > kReserved / 2 ? 2 * newCapacity : kReserved;
  void* grown = ::VirtualAlloc(nullptr, reserved, MEM_RESERVE, PAGE_NOACCESS);
  if (grown == nullptr) grown = ::VirtualAlloc(nullptr, newCapacity, MEM_RESERVE, PAGE_NOACCESS);
  if (grown == nullptr) throw std::bad_alloc();
  if (Commit(grown, newCapacity) == nullptr) {
    ::VirtualFree(grown, 0, MEM_RELEASE);
    throw std::bad_alloc();
  }
  if (used > 0) std::memcpy(grown, data, used);
  FreeBlock(data, oldCapacity);
  return grown;
}

void FreeBlock(void* data, std::size_t capacity) {
  if (data == nullptr) return;
  if (capacity >= kMappedFrom) {
    ::VirtualFree(data, 0, MEM_RELEASE);
  } else {
    std::free(data);
  }
}

}  // namespace platform

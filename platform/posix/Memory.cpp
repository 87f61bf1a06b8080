// Large blocks as mapped pages of their own, which grow by remapping instead
// of copying and ask for huge pages where the system offers them, so that a
// table of a million rows never holds two copies of its storage while it
// grows and takes few page faults to fill. Small blocks come from the heap.
//
// A large file read whole can be a block too: its pages mapped from the
// system's file cache, so that loading it neither fills fresh memory nor
// copies it. Such a block is leased from the file system and becomes memory
// of its own when anyone else would change the file (see MappedBlocks.h).
#include "platform/Memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/vfs.h>
#endif

#include "platform/posix/MappedBlocks.h"

namespace platform {

namespace {
// Blocks from this size on are mapped pages of their own, in whole huge
// pages at a huge-page boundary: a first touch of a small page costs about
// as much here as filling a huge one.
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
  if (aligned > start) munmap(range, aligned - start);
  const std::size_t tail = kHugePage - (aligned - start);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + bytes), tail);
  return reinterpret_cast<void*>(aligned);
}

// Mapping a file needs a lease (Linux only) and moving pages in place of
// others, which ThreadSanitizer cannot follow.
#if defined(__linux__) && !defined(__SANITIZE_THREAD__)
constexpr bool kMapFiles = true;
#else
constexpr bool kMapFiles = false;
#endif

// A block of `capacity` bytes whose first bytes are a file's pages, leased
// through `fd`.
struct TFileBlock {
  void* block;
  std::size_t capacity;
  int fd;
};

// The blocks that are files' pages, and the thread that makes them memory
// of their own when their leases are broken. A lease's break is signalled;
// the signal's handler passes the file descriptor on through a pipe.
class TFileBlocks {
 public:
  static TFileBlocks& Get() {
    static TFileBlocks* blocks = new TFileBlocks;  // lives as long as the process
    return *blocks;
  }

  void* Map(int fd, std::size_t bytes, std::size_t& capacity) {
    if (!Start()) return nullptr;
    // Held from the lease on, so that a break signalled at once waits for
    // the block to be known.
    std::lock_guard<std::mutex> lock(mutex_);
    if (fcntl(fd, F_SETSIG, signal_) != 0 || fcntl(fd, F_SETOWN, getpid()) != 0) return nullptr;
    if (fcntl(fd, F_SETLEASE, F_RDLCK) != 0) return nullptr;
    // Leased, the file can no longer change unseen: its size now is final.
    struct stat status {};
    void* block = MAP_FAILED;
    const std::size_t room = HugePages(bytes + 1);
    if (fstat(fd, &status) == 0 && static_cast<std::uint64_t>(status.st_size) == bytes) {
      block = AlignedRange(room, true);
    }
    if (block != MAP_FAILED &&
        (mmap(block, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED ||
         !ReadIn(block, bytes))) {
      munmap(block, room);
      block = MAP_FAILED;
    }
    if (block == MAP_FAILED) {
      fcntl(fd, F_SETLEASE, F_UNLCK);
      return nullptr;
    }
    blocks_.push_back({block, room, fd});
    count_.store(blocks_.size(), std::memory_order_release);
    capacity = room;
    return block;
  }

  // The block at `data`, when it is a file's, made memory of its own.
  void Own(void* data) {
    if (count_.load(std::memory_order_acquire) == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      if (blocks_[i].block == data) {
        if (!Copy(blocks_[i])) throw std::bad_alloc();
        Forget(i);
        return;
      }
    }
  }

  // The block at `data`, when it is a file's, no longer leased: it is
  // about to be unmapped.
  void Free(void* data) {
    if (count_.load(std::memory_order_acquire) == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      if (blocks_[i].block == data) {
        Forget(i);
        return;
      }
    }
  }

 private:
  TFileBlocks() = default;

  // The signal, its handler and the thread, set up once; false when they
  // cannot be had.
  bool Start() {
    std::call_once(started_, [this] {
      int ends[2];
      if (pipe2(ends, O_CLOEXEC) != 0) return;
      const int flags = fcntl(ends[1], F_GETFL);
      fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
      signal_ = SIGRTMIN + 4;
      wakeUp_ = ends[1];
      struct sigaction action {};
      action.sa_sigaction = OnBreak;
      action.sa_flags = SA_SIGINFO | SA_RESTART;
      sigemptyset(&action.sa_mask);
      if (sigaction(signal_, &action, nullptr) != 0) return;
      try {
        std::thread([this, from = ends[0]] { Watch(from); }).detach();
      } catch (...) {
        return;
      }
      ready_ = true;
    });
    return ready_;
  }

  static void OnBreak(int, siginfo_t* info, void*) {
    const int saved = errno;
    const int fd = info->si_fd;
    [[maybe_unused]] const ssize_t sent = write(Get().wakeUp_, &fd, sizeof fd);
    errno = saved;
  }

  // Each broken lease's block made memory of its own, and the file let go.
  [[noreturn]] void Watch(int from) {
    for (;;) {
      int fd = -1;
      const ssize_t got = read(from, &fd, sizeof fd);
      if (got != static_cast<ssize_t>(sizeof fd)) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      for (std::size_t i = 0; i < blocks_.size(); ++i) {
        // Kept when no memory can be had: the file's pages stay until the
        // system takes the lease back.
        if (blocks_[i].fd == fd && Copy(blocks_[i])) {
          Forget(i);
          break;
        }
      }
    }
  }

  // The file's pages read in now, where a failing disk gives an error
  // rather than a fault later.
  static bool ReadIn(void* block, std::size_t bytes) {
#if defined(MADV_POPULATE_READ)
    return madvise(block, bytes, MADV_POPULATE_READ) == 0;
#else
    (void)block;
    (void)bytes;
    return false;
#endif
  }

  // The whole block, the file's pages and the room after them, replaced by
  // a copy in memory of its own, in its place; false when no memory can be
  // had.
  static bool Copy(const TFileBlock& file) {
    void* copy = AlignedRange(file.capacity, true);
    if (copy == MAP_FAILED) return false;
    Hint(copy, file.capacity);
    std::memcpy(copy, file.block, file.capacity);
    if (mremap(copy, file.capacity, file.capacity, MREMAP_MAYMOVE | MREMAP_FIXED, file.block) ==
        MAP_FAILED) {
      munmap(copy, file.capacity);
      return false;
    }
    return true;
  }

  void Forget(std::size_t i) {
    fcntl(blocks_[i].fd, F_SETLEASE, F_UNLCK);
    close(blocks_[i].fd);
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i));
    count_.store(blocks_.size(), std::memory_order_release);
  }

  std::once_flag started_;
  bool ready_ = false;
  int signal_ = 0;
  int wakeUp_ = -1;
  std::mutex mutex_;
  std::vector<TFileBlock> blocks_;
  std::atomic<std::size_t> count_{0};
};

// Only file systems of this machine's own disks and memory: a lease on a
// network one does not see other machines' writes.
bool IsLocalFileSystem(int fd) {
#if defined(__linux__)
  struct statfs system {};
  if (fstatfs(fd, &system) != 0) return false;
  switch (static_cast<unsigned long>(system.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // XFS
    case 0x9123683EUL:  // Btrfs
    case 0x01021994UL:  // tmpfs
    case 0xF2F52010UL:  // F2FS
      return true;
    default:
      return false;
  }
#else
  (void)fd;
  return false;
#endif
}
}  // namespace

void* MapFileBlock(int fd, std::size_t bytes, std::size_t& capacity) {
  if (!kMapFiles || bytes < kMappedFrom || !IsLocalFileSystem(fd)) return nullptr;
  return TFileBlocks::Get().Map(fd, bytes, capacity);
}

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
  if (oldCapacity >= kMappedFrom) TFileBlocks::Get().Own(data);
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
    TFileBlocks::Get().Free(data);
    munmap(data, HugePages(capacity));
  } else {
    std::free(data);
  }
}

}  // namespace platform

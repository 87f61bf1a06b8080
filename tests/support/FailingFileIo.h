#pragma once
// A disk that fails where a test asks it to, handed to the reader, the
// writer or the save in place of the system's files.

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>

#include "toolkit/FileIo.h"

class TFailingFileIo : public TFileIo {
 public:
  std::int64_t readFailsAfter = -1;   // bytes of a file read, then reading fails
  std::int64_t writeFailsAfter = -1;  // bytes of a file written, then the disk is full
  int syncError = 0;                  // the sync made while a file is written fails so
  std::atomic<int> syncs{0};          // syncs made while a file is written

  std::int64_t Read(platform::TInputFile& file, char* into, std::size_t room) override {
    std::int64_t& done = Count(&file);
    if (readFailsAfter >= 0) {
      if (done >= readFailsAfter) return -1;
      room = std::min<std::size_t>(room, static_cast<std::size_t>(readFailsAfter - done));
    }
    const std::int64_t got = file.Read(into, room);
    if (got > 0) done += got;
    return got;
  }
  platform::TStatus Write(platform::TNewFile& file, const char* data, std::size_t size) override {
    std::int64_t& done = Count(&file);
    if (writeFailsAfter >= 0 && done + static_cast<std::int64_t>(size) > writeFailsAfter) {
      return platform::TStatus::FromErrno(ENOSPC);
    }
    done += static_cast<std::int64_t>(size);
    return file.Write(data, size);
  }
  platform::TStatus SyncSoFar(platform::TNewFile& file) override {
    ++syncs;
    if (syncError != 0) return platform::TStatus::FromErrno(syncError);
    return file.SyncSoFar();
  }

 private:
  std::int64_t& Count(const void* file) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return counts_[file];
  }
  std::mutex mutex_;
  std::map<const void*, std::int64_t> counts_;
};

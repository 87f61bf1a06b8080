#pragma once
// What the line reader reads a file through and the file writer writes one
// through: the system's files as they are, or, in tests, a stand-in that
// fails where a disk would (a read error part-way, a full disk, a failed
// sync), handed in where the file is opened.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ReadFile.h"
#include "platform/ReplaceFile.h"
#include "platform/Status.h"

class TFileIo {
 public:
  virtual ~TFileIo() = default;
  // Up to `room` bytes: the number read, 0 at the end, -1 when reading failed.
  virtual std::int64_t Read(platform::TInputFile& file, char* into, std::size_t room) {
    return file.Read(into, room);
  }
  virtual platform::TStatus Write(platform::TNewFile& file, const char* data, std::size_t size) {
    return file.Write(data, size);
  }
  // Runs on a thread of its own, beside Write().
  virtual platform::TStatus SyncSoFar(platform::TNewFile& file) { return file.SyncSoFar(); }
};

// The system's files, unchanged.
TFileIo& SystemFileIo();

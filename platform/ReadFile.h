#pragma once
// Reading a file: opened by its name's bytes, only when it is a regular
// file. Opening never waits (a FIFO has no writer to wait for) and never
// starts reading a device.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

enum class TOpenResult {
  kOpened,
  kNotFound,      // no file of that name in an existing folder
  kInvalidName,   // an empty name, or its folder does not exist
  kAccessDenied,  // reading refused, its folder cannot be searched, or no regular file
};

class TInputFile {
 public:
  TInputFile();
  ~TInputFile();
  TInputFile(const TInputFile&) = delete;
  TInputFile& operator=(const TInputFile&) = delete;

  // `path` is the file's name as the system spells it (UTF-8 where names
  // are text). `beforeOpen`, when given, runs just before the file is
  // opened: a seam for tests that change the file under the name.
  TOpenResult Open(const std::string& path, const std::function<void()>& beforeOpen = {});
  // The size the opened file had when it was opened.
  std::uint64_t Size() const;
  // Up to `room` bytes into `into`: the number read, 0 at the end, -1 when
  // reading failed.
  std::int64_t Read(char* into, std::size_t room);
  // Whether the file is still the one opened, as it was then: the same
  // size and time of last change, and (where the system can tell) the same
  // file under the name. A file rewritten, truncated, grown or replaced
  // while it was read is not.
  bool Unchanged() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace platform

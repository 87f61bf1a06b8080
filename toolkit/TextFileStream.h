#pragma once
// A text file read line by line as it is read: the reader's lines, line ends
// and errors (TextFileReader.h), in the memory of a block and the longest
// line, whatever the file's size.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "toolkit/FileIo.h"
#include "toolkit/PodBuffer.h"

class TTextFileStream {
 public:
  static constexpr std::size_t kBlock = std::size_t{4} << 20;

  // Opens the file as the reader does, raising its errors, to read it
  // `block` bytes at a time.
  explicit TTextFileStream(const std::string& fileName, TFileIo& io = SystemFileIo(),
                           std::size_t block = kBlock);

  // The next line, without its line end, into `line` (valid until the next
  // call); false after the last. When reading failed part-way, or the file
  // changed while it was read, this raises EInOutError "Disk read error"
  // where the reader would: after the whole lines before the failure.
  bool Next(std::string_view& line);

 private:
  struct TRead {
    std::size_t bytes = 0;
    bool ended = false;   // the file's end reached
    bool failed = false;  // a read failed
  };
  TRead ReadBlock(char* into);
  // The next block read in; false at the file's end.
  bool NextBlock();

  TFileIo& io_;
  std::size_t block_;
  std::unique_ptr<platform::TInputFile> file_;
  TPodBuffer<char> bytes_;
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  std::uint64_t total_ = 0;
  bool atEnd_ = false;  // the block read last was the file's last
  bool failed_ = false;
  bool stopped_ = false;     // a byte 26 was reached
  bool skipLf_ = false;      // the last block ended in a CR
  std::string carry_;        // a line begun in an earlier block
  bool carryShown_ = false;  // the last line returned was carry_
};

#pragma once
// A text file read line by line, as bytes. A line ends at LF, CR LF or a lone
// CR; the last line needs no line end; byte 26 ends the file. A byte-order mark
// is not recognised and stays part of the first line. One reader serves every
// input file of the system.
//
// The file is read whole when it is opened, into one block that a table can
// take over as its own storage (TakeText): the lines are then views of that
// block, and the block never moves.

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "toolkit/FileIo.h"
#include "toolkit/PodBuffer.h"

namespace platform {
class TInputFile;
}

// The first LF, CR or byte 26 (which ends a file) in [from, to), or `to`.
const char* FindLineEnd(const char* from, const char* to);
inline constexpr char kEndOfFileByte = 26;

// Opens `file` for reading as the reader does; raises its EFOpenError.
void OpenTextFile(platform::TInputFile& file, const std::string& fileName,
                  const std::function<void()>& beforeOpen = {});

class TTextFileReader {
 public:
  // Opens and reads the file; raises EFOpenError with "File not found",
  // "Invalid filename" (its folder does not exist) or "Access denied"
  // (reading refused, or not a regular file: a folder, a FIFO or a device is
  // never read).
  // `fileName` is the name's bytes as the system spells it; the file is
  // read through `io`. `beforeOpen`, when given, runs just before the file
  // is opened (a seam for tests).
  explicit TTextFileReader(const std::string& fileName, TFileIo& io = SystemFileIo(),
                           const std::function<void()>& beforeOpen = {});
  explicit TTextFileReader(const QString& fileName, TFileIo& io = SystemFileIo());
  // Bytes already at hand, read as a file's.
  explicit TTextFileReader(TPodBuffer<char>&& bytes);

  // True when no further line can be read. When reading failed part-way,
  // or the file changed while it was read (its size, its time of last change
  // or the file under its name differ from when it was opened, or it ended
  // before the size it had then), the whole lines read come first, and then
  // this raises EInOutError "Disk read error".
  bool Eof();
  // The next line without its line end. Call only while !Eof().
  std::string_view ReadLine();

  // The file's bytes; line views point into them.
  std::string_view Text() const { return {text_.data(), text_.size()}; }
  // Hands the bytes over, keeping their place: lines read before or after
  // stay valid as long as the taker keeps the block.
  TPodBuffer<char> TakeText() { return std::move(text_); }

 private:
  TPodBuffer<char> text_;
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  bool stopped_ = false;     // a byte 26 was reached
  bool readFailed_ = false;  // the bytes end before the file did
};

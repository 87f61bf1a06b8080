#pragma once
// A text file read line by line, as bytes. A line ends at LF, CR LF or a lone
// CR; the last line needs no line end; byte 26 ends the file. A byte-order mark
// is not recognised and stays part of the first line. One reader serves every
// input file of the system.

#include <QFile>
#include <QString>
#include <string_view>
#include <vector>

class TTextFileReader {
 public:
  // Opens the file; raises EFOpenError with "File not found", "Invalid
  // filename" (its folder does not exist) or "Access denied" (reading refused,
  // or not a regular file: a folder, a FIFO or a device is never read).
  explicit TTextFileReader(const QString& fileName);

  // True when no further line can be read.
  bool Eof();
  // The next line without its line end; valid until the next call. Call only
  // while !Eof(). Raises EInOutError when reading fails part-way.
  std::string_view ReadLine();

  // Size of the file when it was opened, a hint for reserving storage.
  qint64 SizeHint() const { return size_; }

 private:
  bool Fill();  // reads more bytes behind end_; false when the file is done

  QFile file_;
  qint64 size_ = 0;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool fileDone_ = false;
  bool stopped_ = false;  // a byte 26 was reached
};

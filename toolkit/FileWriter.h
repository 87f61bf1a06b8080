#pragma once
// Writing a text file whole. The bytes go to a temporary file beside the
// target, which replaces the target only once every byte is on disk: a failed
// write never truncates or loses the file that was there before.

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

// Raises EFCreateError `Unable to create file "path": reason` when the file
// cannot be created, EInOutError `Unable to write file "path": reason` when
// writing fails part-way (a full disk).
void WriteWholeFile(const QString& path, std::string_view bytes);

// The lines of a text file being built: each line is followed by CR LF.
class TStringList {
 public:
  void Add(std::string_view line) {
    text_.append(line);
    text_.append("\r\n", 2);
  }
  void Reserve(std::size_t bytes) { text_.reserve(bytes); }
  const std::string& Text() const { return text_; }
  void SaveToFile(const QString& path) const { WriteWholeFile(path, text_); }

 private:
  std::string text_;
};

// Fault seam for tests: once set, a write fails as a full disk does after
// this many bytes; a negative value turns the fault off.
void SetWriteFailureAfterBytesForTesting(std::int64_t bytes);

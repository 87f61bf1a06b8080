#pragma once
// Writing text files whole. The bytes go to a temporary file beside the
// target, which replaces the target only once every byte is on disk: a failed
// write never truncates or loses the file that was there before.

#include <QSaveFile>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

// Where lines go: each line is built in LineBuffer() and ended by EndLine(),
// which adds CR LF.
class TLineSink {
 public:
  virtual ~TLineSink() = default;
  std::string& LineBuffer() { return text_; }
  virtual void EndLine() { text_.append("\r\n", 2); }
  void Add(std::string_view line) {
    text_.append(line);
    EndLine();
  }

 protected:
  std::string text_;
};

// The lines of a text file being built in memory.
class TStringList : public TLineSink {
 public:
  const std::string& Text() const { return text_; }
  void SaveToFile(const QString& path) const;
};

// The lines of a text file written as they come, in blocks. Creating it
// raises EFCreateError `Unable to create file "path": reason`; a write that
// fails part-way (a full disk) raises EInOutError `Unable to write file
// "path": reason`, and the previous file stays as it was.
class TTextFileWriter : public TLineSink {
 public:
  explicit TTextFileWriter(const QString& path);
  ~TTextFileWriter() override;  // without Commit(): the target is left untouched
  void EndLine() override;
  void Write(std::string_view bytes);  // bytes as they are, no line end
  void Commit();

 private:
  void Flush();
  QSaveFile file_;
  QString path_;
  std::int64_t written_ = 0;
};

void WriteWholeFile(const QString& path, std::string_view bytes);

// Fault seam for tests: once set, a write fails as a full disk does after
// this many bytes; a negative value turns the fault off.
void SetWriteFailureAfterBytesForTesting(std::int64_t bytes);

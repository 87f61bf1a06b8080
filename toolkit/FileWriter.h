#pragma once
// Writing text files whole. The bytes go to a temporary file beside the
// target, which replaces the target only once every byte is on disk: a failed
// write never truncates or loses the file that was there before.

#include <QString>
#include <cstdint>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "toolkit/FileIo.h"
#include "toolkit/PodBuffer.h"

// Where the lines of a text file go, each followed by CR LF.
class TLineSink {
 public:
  virtual ~TLineSink() = default;
  // Adds the line `first` + `second`.
  void Add(std::string_view first, std::string_view second = {}) {
    char* at = Grow(first.size() + second.size() + 2);
    if (!first.empty()) std::memcpy(at, first.data(), first.size());
    at += first.size();
    if (!second.empty()) std::memcpy(at, second.data(), second.size());
    at[second.size()] = '\r';
    at[second.size() + 1] = '\n';
    LineAdded();
  }
  // Whole lines, each with its CR LF, as they are.
  virtual void AddLines(std::string_view lines) {
    if (lines.empty()) return;
    std::memcpy(Grow(lines.size()), lines.data(), lines.size());
    LineAdded();
  }
  // Room for a line of `bytes` bytes, its CR LF included, to be filled by
  // the caller before LineAdded().
  char* Grow(std::size_t bytes) { return text_.grow_by(bytes); }
  virtual void LineAdded() {}
  // The bytes of the lines held (not yet written out).
  std::string_view Held() const { return {text_.data(), text_.size()}; }
  void ClearHeld() { text_.clear(); }

 protected:
  TPodBuffer<char> text_;
};

// The lines of a text file being built in memory.
class TStringList : public TLineSink {
 public:
  std::string Text() const { return std::string(text_.data(), text_.size()); }
};

namespace platform {
class TFolder;
class TNewFile;
}  // namespace platform

// The lines of a text file written as they come, in blocks, to a new file
// that replaces its target only when asked. Creating it raises EFCreateError
// `Unable to create file "path": reason`; a write that fails part-way (a
// full disk) raises EInOutError `Unable to write file "path": reason`, and
// the previous file stays as it was. `path` is the target's whole name, as
// messages give it; reasons are the system's words.
class TTextFileWriter : public TLineSink {
 public:
  // A large file is synced on a thread of its own while it is written, each
  // time this many more bytes have gone out and the last such sync is over,
  // so that the sync before the replacement has little left to do (the
  // ledger in docs/benchmarks.md).
  static constexpr std::int64_t kSyncStep = std::int64_t{16} << 20;

  // A new file in `folder` (open), to replace `name` there, written under
  // the name `temporary` (not in use). The folder must outlive the writer.
  // The bytes go out through `io`.
  TTextFileWriter(platform::TFolder& folder, const std::string& name, const std::string& temporary,
                  std::string path, TFileIo& io = SystemFileIo());
  // A file on its own: its folder is opened by the writer, its temporary
  // is the name with a random suffix.
  explicit TTextFileWriter(const std::string& path, TFileIo& io = SystemFileIo());
  explicit TTextFileWriter(const QString& path, TFileIo& io = SystemFileIo());
  // Without Replace(): the target is left untouched and the new file goes.
  ~TTextFileWriter() override;
  void LineAdded() override;
  void AddLines(std::string_view lines) override { WriteBlock(lines); }
  // Bytes as they are, straight to the file after the lines held.
  void WriteBlock(std::string_view bytes);
  // The lines held written out to the file (not yet synced).
  void Flush();
  // Every byte written and on disk; the target is not replaced yet.
  void Finish();
  // The target replaced by the new file, after Finish().
  void Replace();
  // Finish() and Replace(), then (for a file on its own) its folder synced.
  void Commit();
  const std::string& Path() const { return path_; }

 private:
  void Create(platform::TFolder& folder, const std::string& name, const std::string& temporary);
  void WriteOut(const char* data, std::size_t size);
  // The sync running on its own thread over, and its failure, if any.
  platform::TStatus SyncDone();
  [[noreturn]] void FailWrite(const std::string& reason);
  TFileIo& io_;
  std::unique_ptr<platform::TFolder> ownFolder_;
  std::unique_ptr<platform::TNewFile> file_;
  std::string path_;
  std::int64_t written_ = 0;
  std::int64_t syncAsked_ = 0;
  std::future<platform::TStatus> sync_;
};

// Raises EFCreateError `Unable to create file "path": reason`.
[[noreturn]] void RaiseCreateError(const std::string& path, const std::string& reason);
// Raises EInOutError `Unable to write file "path": reason`.
[[noreturn]] void RaiseWriteError(const std::string& path, const std::string& reason);

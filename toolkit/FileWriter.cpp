#include "toolkit/FileWriter.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>

#include "platform/ReplaceFile.h"
#include "toolkit/Errors.h"
#include "toolkit/FileNames.h"

namespace {
constexpr std::size_t kBlock = std::size_t{4} << 20;

std::string Describe(const char* what, const std::string& path, const std::string& reason) {
  return std::string(what) + " \"" + path + "\": " + reason;
}
}  // namespace

// Syncs `file` whenever more has been written since its last sync, until it
// is finished (a sync asked for is still made); the first failure ends it
// and is kept. A failure is reported only once per open file, so the caller
// must look at it: the sync at the finish would not see it again.
class TBackgroundSync {
 public:
  TBackgroundSync(platform::TNewFile& file, TFileIo& io)
      : file_(file), io_(io), thread_([this] { Run(); }) {}
  TBackgroundSync(const TBackgroundSync&) = delete;
  TBackgroundSync& operator=(const TBackgroundSync&) = delete;
  ~TBackgroundSync() { Finish(); }

  void Request() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ++requested_;
    }
    wake_.notify_one();
  }
  std::string Error() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return error_;
  }
  // Waits for the syncs asked for; returns the reason a failed one gave.
  std::string Finish() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    return error_;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || requested_ > done_; });
      if (requested_ == done_) return;  // stopped, with nothing asked
      const std::uint64_t target = requested_;
      lock.unlock();
      std::string failure = io_.SyncSoFar(file_).Reason();
      lock.lock();
      done_ = target;
      if (!failure.empty()) {
        error_ = std::move(failure);
        return;
      }
    }
  }

  platform::TNewFile& file_;
  TFileIo& io_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::uint64_t requested_ = 0;
  std::uint64_t done_ = 0;
  bool stop_ = false;
  std::string error_;
  std::thread thread_;  // last: it starts once the rest is set up
};

namespace {
// The folder part of a whole name and the name in it.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
#if defined(_WIN32)
  const std::size_t backslash = path.find_last_of('\\');
  if (backslash != std::string::npos && (slash == std::string::npos || backslash > slash)) {
    slash = backslash;
  }
#endif
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? path.substr(0, 1) : path.substr(0, slash), path.substr(slash + 1)};
}
}  // namespace

void RaiseCreateError(const std::string& path, const std::string& reason) {
  throw EFCreateError(Describe("Unable to create file", path, reason));
}

void RaiseWriteError(const std::string& path, const std::string& reason) {
  throw EInOutError(Describe("Unable to write file", path, reason));
}

TTextFileWriter::TTextFileWriter(platform::TFolder& folder, const std::string& name,
                                 const std::string& temporary, std::string path, TFileIo& io)
    : io_(io), path_(std::move(path)) {
  Create(folder, name, temporary);
}

TTextFileWriter::TTextFileWriter(const std::string& path, TFileIo& io) : io_(io), path_(path) {
  const auto [folder, name] = SplitPath(path);
  ownFolder_ = std::make_unique<platform::TFolder>();
  if (const platform::TStatus opened = ownFolder_->Open(folder); !opened.Ok())
    RaiseCreateError(path_, opened.Reason());
  if (const platform::TStatus target = ownFolder_->CheckTarget(name); !target.Ok())
    RaiseCreateError(path_, target.Reason());
  std::string temporary;
  for (bool present = true; present;) {
    temporary = "." + name + "." + std::to_string(std::random_device{}()) + ".new";
    if (const platform::TStatus looked = ownFolder_->Holds(temporary, present); !looked.Ok())
      RaiseCreateError(path_, looked.Reason());
  }
  Create(*ownFolder_, name, temporary);
}

TTextFileWriter::TTextFileWriter(const QString& path, TFileIo& io)
    : TTextFileWriter(FileNameBytes(path), io) {}

void TTextFileWriter::Create(platform::TFolder& folder, const std::string& name,
                             const std::string& temporary) {
  file_ = std::make_unique<platform::TNewFile>();
  if (const platform::TStatus created = file_->Create(folder, name, temporary); !created.Ok()) {
    RaiseCreateError(path_, created.Reason());
  }
  text_.reserve(kBlock + 4096);
}

TTextFileWriter::~TTextFileWriter() { sync_.reset(); }

void TTextFileWriter::LineAdded() {
  if (text_.size() >= kBlock) Flush();
}

void TTextFileWriter::Flush() {
  WriteOut(text_.data(), text_.size());
  text_.clear();
}

void TTextFileWriter::Cancel() {
  sync_.reset();
  file_.reset();
}

void TTextFileWriter::FailWrite(const std::string& reason) {
  Cancel();
  RaiseWriteError(path_, reason);
}

void TTextFileWriter::WriteOut(const char* data, std::size_t size) {
  if (!file_) FailWrite(platform::Describe(EBADF));
  if (const platform::TStatus wrote = io_.Write(*file_, data, size); !wrote.Ok())
    FailWrite(wrote.Reason());
  written_ += static_cast<std::int64_t>(size);
  if (written_ - syncRequested_ >= kSyncStep && !syncUnavailable_ && file_->SyncsSoFar()) {
    syncRequested_ = written_;
    if (!sync_) {
      try {
        sync_ = std::make_unique<TBackgroundSync>(*file_, io_);
      } catch (const std::system_error&) {
        syncUnavailable_ = true;  // no thread: the finish syncs it all
        return;
      }
    }
    if (const std::string error = sync_->Error(); !error.empty()) FailWrite(error);
    sync_->Request();
  }
}

void TTextFileWriter::WriteBlock(std::string_view bytes) {
  if (text_.size() > 0) Flush();
  WriteOut(bytes.data(), bytes.size());
}

void TTextFileWriter::Write(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size(); at += kBlock) {
    const std::string_view block = bytes.substr(at, kBlock);
    std::memcpy(text_.grow_by(block.size()), block.data(), block.size());
    if (text_.size() >= kBlock) Flush();
  }
}

void TTextFileWriter::Finish() {
  Flush();
  text_.release();
  if (sync_) {
    const std::string error = sync_->Finish();
    if (!error.empty()) FailWrite(error);
    sync_.reset();
  }
  if (!file_) FailWrite(platform::Describe(EBADF));
  if (const platform::TStatus finished = file_->Finish(); !finished.Ok())
    FailWrite(finished.Reason());
}

void TTextFileWriter::Replace() {
  if (!file_) RaiseWriteError(path_, platform::Describe(EBADF));
  if (const platform::TStatus replaced = file_->Replace(); !replaced.Ok())
    RaiseWriteError(path_, replaced.Reason());
}

void TTextFileWriter::Commit() {
  Finish();
  Replace();
  if (!ownFolder_) return;
  if (const platform::TStatus synced = ownFolder_->Sync(); !synced.Ok())
    RaiseWriteError(path_, synced.Reason());
}

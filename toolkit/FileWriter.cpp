#include "toolkit/FileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "toolkit/Errors.h"

namespace {
std::int64_t failAfter = -1;
constexpr std::size_t kBlock = std::size_t{4} << 20;
constexpr std::int64_t kSyncStep = std::int64_t{16} << 20;
std::int64_t syncStep = kSyncStep;
int syncFailure = 0;

std::string Describe(const char* what, const QString& path, const QString& reason) {
  return std::string(what) + " \"" + path.toStdString() + "\": " + reason.toStdString();
}
}  // namespace

void SetWriteFailureAfterBytesForTesting(std::int64_t bytes) { failAfter = bytes; }

void SetBackgroundSyncForTesting(std::int64_t step, int error) {
  syncStep = step > 0 ? step : kSyncStep;
  syncFailure = error;
}

// Syncs the file behind `fd` whenever more has been written since its last
// sync, until it is finished (a sync asked for is still made); the first
// failure ends it and is kept. A
// failure is reported only once per open file, so the caller must look at
// it: the sync at the commit would not see it again.
class TBackgroundSync {
 public:
  explicit TBackgroundSync(int fd) : fd_(fd), thread_([this] { Run(); }) {}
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
  int Error() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return error_;
  }
  // Waits for the syncs asked for; returns the error number of a failed one.
  int Finish() {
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
      int failure = syncFailure;
      if (failure == 0 && ::fdatasync(fd_) != 0) failure = errno;
      lock.lock();
      done_ = target;
      if (failure != 0) {
        error_ = failure;
        return;
      }
    }
  }

  const int fd_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::uint64_t requested_ = 0;
  std::uint64_t done_ = 0;
  bool stop_ = false;
  int error_ = 0;
  std::thread thread_;  // last: it starts once the rest is set up
};

TTextFileWriter::TTextFileWriter(const QString& path) : file_(path), path_(path) {
  if (!file_.open(QIODevice::WriteOnly)) {
    throw EFCreateError(Describe("Unable to create file", path, file_.errorString()));
  }
  text_.reserve(kBlock + 4096);
}

TTextFileWriter::~TTextFileWriter() {
  if (file_.isOpen()) Cancel();
  if (replaced_ >= 0) {
    const int replaced = replaced_;
    try {
      std::thread([replaced] { ::close(replaced); }).detach();
    } catch (...) {
      ::close(replaced);
    }
  }
}

void TTextFileWriter::LineAdded() {
  if (text_.size() >= kBlock) Flush();
}

void TTextFileWriter::Flush() {
  WriteOut(text_.data(), text_.size());
  text_.clear();
}

void TTextFileWriter::Cancel() {
  sync_.reset();
  file_.cancelWriting();
}

void TTextFileWriter::FailWrite(const QString& reason) {
  Cancel();
  throw EInOutError(Describe("Unable to write file", path_, reason));
}

void TTextFileWriter::WriteOut(const char* data, std::size_t size) {
  auto left = static_cast<std::int64_t>(size);
  if (failAfter >= 0 && written_ + left > failAfter) {
    FailWrite(QStringLiteral("No space left on device"));
  }
  while (left > 0) {
    const qint64 got = file_.write(data, left);
    if (got <= 0) FailWrite(file_.errorString());
    data += got;
    left -= got;
    written_ += got;
  }
  if (written_ - syncRequested_ >= syncStep && !syncUnavailable_) {
    syncRequested_ = written_;
    if (!sync_) {
      try {
        sync_ = std::make_unique<TBackgroundSync>(file_.handle());
      } catch (const std::system_error&) {
        syncUnavailable_ = true;  // no thread: the commit syncs it all
        return;
      }
    }
    if (const int error = sync_->Error()) FailWrite(QString::fromLocal8Bit(std::strerror(error)));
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

void TTextFileWriter::Commit() {
  Flush();
  text_.release();
  if (sync_) {
    const int error = sync_->Finish();
    if (error != 0) FailWrite(QString::fromLocal8Bit(std::strerror(error)));
    sync_.reset();
  }
#if defined(__linux__)
  // The file being replaced gives its disk space back when the last
  // reference to it goes, which takes a while for a large one (and the next
  // sync of any file waits for it). A reference is held across the
  // replacement and let go after the writer, on a thread of its own.
  // O_PATH opens nothing: no device is touched.
  replaced_ = ::open(QFile::encodeName(path_).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
#endif
  if (!file_.commit()) {
    throw EInOutError(Describe("Unable to write file", path_, file_.errorString()));
  }
}

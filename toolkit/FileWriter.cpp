#include "toolkit/FileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <thread>

#include "toolkit/Errors.h"

namespace {
std::int64_t failAfter = -1;
constexpr std::size_t kBlock = std::size_t{4} << 20;

std::string Describe(const char* what, const QString& path, const QString& reason) {
  return std::string(what) + " \"" + path.toStdString() + "\": " + reason.toStdString();
}
}  // namespace

void SetWriteFailureAfterBytesForTesting(std::int64_t bytes) { failAfter = bytes; }

TTextFileWriter::TTextFileWriter(const QString& path) : file_(path), path_(path) {
  if (!file_.open(QIODevice::WriteOnly)) {
    throw EFCreateError(Describe("Unable to create file", path, file_.errorString()));
  }
  text_.reserve(kBlock + 4096);
}

TTextFileWriter::~TTextFileWriter() {
  if (file_.isOpen()) file_.cancelWriting();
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

void TTextFileWriter::WriteOut(const char* data, std::size_t size) {
  auto left = static_cast<std::int64_t>(size);
  if (failAfter >= 0 && written_ + left > failAfter) {
    file_.cancelWriting();
    throw EInOutError(
        Describe("Unable to write file", path_, QStringLiteral("No space left on device")));
  }
  while (left > 0) {
    const qint64 got = file_.write(data, left);
    if (got <= 0) {
      const QString reason = file_.errorString();
      file_.cancelWriting();
      throw EInOutError(Describe("Unable to write file", path_, reason));
    }
    data += got;
    left -= got;
    written_ += got;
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

#include "toolkit/TextFileReader.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "toolkit/Errors.h"

namespace {
constexpr std::size_t kBlockSize = std::size_t{1} << 20;
constexpr char kCtrlZ = 26;
}  // namespace

TTextFileReader::TTextFileReader(const QString& fileName) : file_(fileName) {
  const QFileInfo info(fileName);
  if (fileName.isEmpty() || !info.exists()) {
    const QFileInfo folder(info.absolutePath());
    if (fileName.isEmpty() || !folder.isDir()) throw EFOpenError("Invalid filename");
    throw EFOpenError("File not found");
  }
  // Checked before opening: opening a FIFO would block, and a device such as
  // /dev/zero would be read forever.
  if (!info.isFile()) throw EFOpenError("Access denied");
  // Unbuffered: the reader has its own blocks; a second copy through the
  // device's buffer would only cost time.
  if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    if (!QFileInfo::exists(fileName)) throw EFOpenError("File not found");
    throw EFOpenError("Access denied");
  }
  size_ = file_.size();
  // A small file gets a buffer of its size; a large one reads in blocks.
  buffer_.resize(static_cast<std::size_t>(std::clamp<qint64>(size_ + 1, 4096, kBlockSize)));
}

bool TTextFileReader::Fill() {
  if (fileDone_) return false;
  if (pos_ > 0) {  // keep the unread bytes at the front
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  if (buffer_.size() - end_ < buffer_.size() / 2) buffer_.resize(buffer_.size() * 2);
  const qint64 got = file_.read(buffer_.data() + end_, static_cast<qint64>(buffer_.size() - end_));
  if (got < 0) throw EInOutError("Disk read error");
  if (got == 0) {
    fileDone_ = true;
    return false;
  }
  end_ += static_cast<std::size_t>(got);
  return true;
}

bool TTextFileReader::Eof() {
  if (stopped_) return true;
  if (pos_ == end_ && !Fill()) return true;
  if (buffer_[pos_] == kCtrlZ) {
    stopped_ = true;
    return true;
  }
  return false;
}

namespace {
// The first LF, CR or byte 26 in [from, to), or `to`.
const char* FindLineEnd(const char* from, const char* to) {
  const char* end = static_cast<const char*>(std::memchr(from, '\n', to - from));
  if (end == nullptr) end = to;
  if (const void* cr = std::memchr(from, '\r', end - from)) end = static_cast<const char*>(cr);
  if (const void* z = std::memchr(from, kCtrlZ, end - from)) end = static_cast<const char*>(z);
  return end;
}
}  // namespace

std::string_view TTextFileReader::ReadLine() {
  // Offsets are relative to pos_, since Fill() moves the unread bytes.
  std::size_t scanned = 0;
  for (;;) {
    const char* start = buffer_.data() + pos_;
    const std::size_t available = end_ - pos_;
    const std::size_t i =
        static_cast<std::size_t>(FindLineEnd(start + scanned, start + available) - start);
    if (i < available) {
      const char c = start[i];
      if (c == '\r' && i + 1 == available) {
        // The byte after the CR is needed to tell CR LF from a lone CR.
        // Fill() moves the unread bytes even when the file has no more.
        Fill();
        start = buffer_.data() + pos_;
      }
      const std::string_view line(start, i);
      if (c == kCtrlZ) {
        stopped_ = true;
        pos_ += i;
      } else if (c == '\r' && pos_ + i + 1 < end_ && start[i + 1] == '\n') {
        pos_ += i + 2;
      } else {
        pos_ += i + 1;
      }
      return line;
    }
    scanned = available;
    if (!Fill()) {  // the last line has no line end
      const std::string_view line(buffer_.data() + pos_, end_ - pos_);
      pos_ = end_;
      return line;
    }
  }
}

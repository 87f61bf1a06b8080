#include "platform/ReadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

struct TInputFile::TImpl {
  int fd = -1;
  std::uint64_t size = 0;
  std::string path;
  struct stat opened {};
};

namespace {
// The folder part of `path`: what stands before its last "/", "/" itself
// for a name in the root, "." for a bare name.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Why a name that does not exist cannot be opened: the file is missing
// from its folder, or the folder itself is.
TOpenResult Missing(const std::string& path) {
  struct stat folder {};
  if (::stat(FolderOf(path).c_str(), &folder) == 0) {
    return S_ISDIR(folder.st_mode) ? TOpenResult::kNotFound : TOpenResult::kInvalidName;
  }
  return errno == EACCES ? TOpenResult::kAccessDenied : TOpenResult::kInvalidName;
}
}  // namespace

TInputFile::TInputFile() : impl_(std::make_unique<TImpl>()) {}

TInputFile::~TInputFile() {
  if (impl_->fd >= 0) ::close(impl_->fd);
}

TOpenResult TInputFile::Open(const std::string& path, const std::function<void()>& beforeOpen) {
  if (path.empty() || path.find('\0') != std::string::npos) return TOpenResult::kInvalidName;
  if (beforeOpen) beforeOpen();
  // Without blocking: a FIFO opened for reading would wait for a writer.
  // What was opened is then checked itself, so no other file can stand
  // under the name between a check and the open.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    switch (errno) {
      case ENOENT:
        return Missing(path);
      case ENOTDIR:
      case ENAMETOOLONG:
      case ELOOP:
        return TOpenResult::kInvalidName;
      default:
        return TOpenResult::kAccessDenied;
    }
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return TOpenResult::kAccessDenied;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  impl_->fd = fd;
  impl_->size = static_cast<std::uint64_t>(status.st_size);
  impl_->path = path;
  impl_->opened = status;
  return TOpenResult::kOpened;
}

std::uint64_t TInputFile::Size() const { return impl_->size; }

bool TInputFile::Unchanged() const {
  const struct stat& opened = impl_->opened;
  struct stat now {};
  if (::fstat(impl_->fd, &now) != 0) return false;
  // A write changes the time of last change (ctime also a truncation, and
  // every other change to the file, so a rewrite that keeps the time of last
  // modification is seen too).
  if (now.st_size != opened.st_size || now.st_mtim.tv_sec != opened.st_mtim.tv_sec ||
      now.st_mtim.tv_nsec != opened.st_mtim.tv_nsec ||
      now.st_ctim.tv_sec != opened.st_ctim.tv_sec ||
      now.st_ctim.tv_nsec != opened.st_ctim.tv_nsec) {
    return false;
  }
  // Another file put under the name, or the name removed.
  struct stat named {};
  return ::stat(impl_->path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
         named.st_ino == opened.st_ino;
}

std::int64_t TInputFile::Read(char* into, std::size_t room) {
  ssize_t got;
  do {
    got = ::read(impl_->fd, into, room);
  } while (got < 0 && errno == EINTR);
  return got < 0 ? -1 : static_cast<std::int64_t>(got);
}

}  // namespace platform

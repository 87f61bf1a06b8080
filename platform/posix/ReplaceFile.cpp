#include "platform/ReplaceFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/WindowsNames.h"

namespace platform {

namespace {
void CloseQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}
}  // namespace

struct TSaveFolder::TImpl {
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
};

TSaveFolder::TSaveFolder() : impl_(std::make_unique<TImpl>()) {}
TSaveFolder::~TSaveFolder() { CloseQuietly(impl_->fd); }  // the lock goes with it

TStatus TSaveFolder::Open(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return TStatus::FromErrno(errno);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    return TStatus::FromErrno(error);
  }
  impl_->fd = fd;
  impl_->device = status.st_dev;
  impl_->inode = status.st_ino;
  return {};
}

TStatus TSaveFolder::Lock() {
  // A lock on the folder itself: no file of its own is left, and a save that
  // is killed lets it go with its process.
  while (::flock(impl_->fd, LOCK_EX) != 0) {
    if (errno != EINTR) return TStatus::FromErrno(errno);
  }
  return {};
}

bool TSaveFolder::SameAs(const TSaveFolder& other) const {
  return impl_->device == other.impl_->device && impl_->inode == other.impl_->inode;
}

void TSaveFolder::RemoveStaleTemporaries() {
  const int listing = ::dup(impl_->fd);
  if (listing < 0) return;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return;
  }
  ::rewinddir(entries);
  while (const dirent* entry = ::readdir(entries)) {
    if (IsTemporaryName(entry->d_name)) ::unlinkat(impl_->fd, entry->d_name, 0);
  }
  ::closedir(entries);
}

TStatus TSaveFolder::CheckTarget(const std::string& name) const {
  if (name.empty()) return TStatus::FromErrno(EISDIR);  // the folder itself
  const long longest = ::fpathconf(impl_->fd, _PC_NAME_MAX);
  if (longest > 0 && name.size() > static_cast<std::size_t>(longest)) {
    return TStatus::FromErrno(ENAMETOOLONG);
  }
  struct stat status {};
  if (::fstatat(impl_->fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(status.st_mode)) {
    return TStatus::FromErrno(EISDIR);
  }
  return {};
}

bool TSaveFolder::Holds(const std::string& name) const {
  struct stat status {};
  return ::fstatat(impl_->fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

TStatus TSaveFolder::Sync() {
  if (::fsync(impl_->fd) != 0 && errno != EINVAL && errno != EROFS) {
    return TStatus::FromErrno(errno);
  }
  return {};
}

struct TNewFile::TImpl {
  TSaveFolder::TImpl* folder = nullptr;
  std::string name;       // the target's
  std::string temporary;  // empty once it replaced the target
  int fd = -1;
  int replaced = -1;  // the file replaced, held until this goes
};

TNewFile::TNewFile() : impl_(std::make_unique<TImpl>()) {}

TNewFile::~TNewFile() {
  CloseQuietly(impl_->fd);
  if (!impl_->temporary.empty()) ::unlinkat(impl_->folder->fd, impl_->temporary.c_str(), 0);
  if (impl_->replaced >= 0) {
    // The file replaced gives its disk space back when the last reference to
    // it goes, which takes a while for a large one (and the next sync of any
    // file waits for it): let go of it on a thread of its own.
    const int replaced = impl_->replaced;
    try {
      std::thread([replaced] { ::close(replaced); }).detach();
    } catch (...) {
      ::close(replaced);
    }
  }
}

TStatus TNewFile::Create(TSaveFolder& folder, const std::string& name) {
  impl_->folder = folder.impl_.get();
  impl_->name = name;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = NewTemporaryName();
    const int fd = ::openat(impl_->folder->fd, temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      impl_->fd = fd;
      impl_->temporary = temporary;
      // A file replaced keeps its permissions.
      struct stat status {};
      if (::fstatat(impl_->folder->fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(status.st_mode)) {
        ::fchmod(fd, status.st_mode & 07777);
      }
      return {};
    }
    if (errno != EEXIST) return TStatus::FromErrno(errno);
  }
  return TStatus::FromErrno(EEXIST);
}

TStatus TNewFile::Write(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t got = ::write(impl_->fd, data, size);
    if (got < 0) {
      if (errno == EINTR) continue;
      return TStatus::FromErrno(errno);
    }
    if (got == 0) return TStatus::FromErrno(ENOSPC);
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  return {};
}

bool TNewFile::SyncsSoFar() const { return true; }

TStatus TNewFile::SyncSoFar() {
#if defined(__linux__)
  if (::fdatasync(impl_->fd) != 0) return TStatus::FromErrno(errno);
#else
  if (::fsync(impl_->fd) != 0) return TStatus::FromErrno(errno);
#endif
  return {};
}

TStatus TNewFile::Finish() {
  if (TStatus synced = SyncSoFar()) return synced;
  const int fd = impl_->fd;
  impl_->fd = -1;
  if (::close(fd) != 0 && errno != EINTR) return TStatus::FromErrno(errno);
  return {};
}

TStatus TNewFile::Replace() {
  const int folder = impl_->folder->fd;
#if defined(O_PATH)
  // O_PATH opens nothing: no device is touched, and a link is not followed.
  impl_->replaced = ::openat(folder, impl_->name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
#endif
  if (::renameat(folder, impl_->temporary.c_str(), folder, impl_->name.c_str()) != 0) {
    return TStatus::FromErrno(errno);
  }
  impl_->temporary.clear();
  return {};
}

}  // namespace platform

namespace platform {
// This system takes every such name as a file's own.
bool SystemRefusesSaveName(std::string_view) { return false; }
}  // namespace platform

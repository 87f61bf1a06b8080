#include "platform/ReplaceFile.h"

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

// The mode of a new file: what the system gave it at its creation (0666
// less the umask, or the folder's default ACL), less what the folder does
// not give: write for others never, read for others and write for the
// group only where the folder gives them, and no set-id or sticky bit.
mode_t PolicyMode(mode_t created, mode_t folder) {
  mode_t mode = created & 0666 & ~S_IWOTH;
  if ((folder & S_IROTH) == 0) mode &= ~S_IROTH;
  if ((folder & S_IWGRP) == 0) mode &= ~S_IWGRP;
  return mode;
}

// Takes the lock on `fd` without waiting: false when another holds it. The
// lock belongs to the open file, so two saves of one process exclude each
// other too, and it goes with the process.
bool TryLock(int fd, int& error) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  error = errno;
  return false;
}
}  // namespace

struct TSaveFolder::TImpl {
  int fd = -1;
  int lock = -1;
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;
  gid_t group = 0;
};

TSaveFolder::TSaveFolder() : impl_(std::make_unique<TImpl>()) {}
TSaveFolder::~TSaveFolder() {
  CloseQuietly(impl_->lock);  // the lock goes with it
  CloseQuietly(impl_->fd);
}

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
  impl_->mode = status.st_mode;
  impl_->group = status.st_gid;
  return {};
}

TStatus TSaveFolder::Lock(std::chrono::milliseconds patience) {
  // The lock is taken on a file of the folder that only those who may write
  // the folder can create, and that is open for reading and writing only to
  // them (no bits for others; the folder's group): anyone else cannot open
  // it, so cannot hold it either. It stays in the folder, so that no save
  // ever locks a file another has just removed.
  int fd = -1;
  while (fd < 0) {
    fd = ::openat(impl_->fd, kLockFileName, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) break;
    fd = ::openat(impl_->fd, kLockFileName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0660);
    if (fd >= 0) {
      if (::fchown(fd, static_cast<uid_t>(-1), impl_->group) != 0) {
        // Not a member of the folder's group: the lock stays the owner's.
      }
      ::fchmod(fd, (impl_->mode & S_IWGRP) != 0 ? 0660 : 0600);
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (fd < 0) return TStatus::FromErrno(errno);
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    int error = 0;
    if (TryLock(fd, error)) break;
    if (error != EAGAIN && error != EACCES && error != EWOULDBLOCK && error != EINTR) {
      ::close(fd);
      return TStatus::FromErrno(error);
    }
    if (std::chrono::steady_clock::now() >= until) {
      ::close(fd);
      return TStatus::Busy();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  impl_->lock = fd;
  return {};
}

bool TSaveFolder::SameAs(const TSaveFolder& other) const {
  return impl_->device == other.impl_->device && impl_->inode == other.impl_->inode;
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

TStatus TSaveFolder::KeepAside(const std::string& name, const std::string& kept) {
  // Without AT_SYMLINK_FOLLOW a link at the name gets the second name itself.
  if (::linkat(impl_->fd, name.c_str(), impl_->fd, kept.c_str(), 0) == 0) return {};
  const int error = errno;
  if (error != EPERM && error != EOPNOTSUPP && error != ENOTSUP && error != EMLINK &&
      error != ENOSYS) {
    return TStatus::FromErrno(error);
  }
  // A file system without second names (FAT, some network shares).
  return Rename(name, kept);
}

TStatus TSaveFolder::Rename(const std::string& from, const std::string& to) {
  if (::renameat(impl_->fd, from.c_str(), impl_->fd, to.c_str()) != 0) {
    return TStatus::FromErrno(errno);
  }
  return {};
}

TStatus TSaveFolder::Remove(const std::string& name) {
  if (::unlinkat(impl_->fd, name.c_str(), 0) != 0 && errno != ENOENT) {
    return TStatus::FromErrno(errno);
  }
  return {};
}

void TSaveFolder::RemoveTemporary(const std::string& name) { Remove(name); }

TStatus TSaveFolder::WriteSmallFile(const std::string& name, const std::string& bytes) {
  const int fd = ::openat(impl_->fd, name.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0660);
  if (fd < 0) return TStatus::FromErrno(errno);
  const char* data = bytes.data();
  std::size_t size = bytes.size();
  int error = 0;
  while (size > 0 && error == 0) {
    const ssize_t got = ::write(fd, data, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error = got < 0 ? errno : ENOSPC;
      break;
    }
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error != 0) return TStatus::FromErrno(error);
  return Sync();
}

bool TSaveFolder::ReadSmallFile(const std::string& name, std::string& bytes) const {
  const int fd = ::openat(impl_->fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status {};
  bool read = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size < (1 << 20);
  bytes.clear();
  char block[4096];
  while (read) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) read = false;
    if (got <= 0) break;
    bytes.append(block, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return read;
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

TStatus TNewFile::Create(TSaveFolder& folder, const std::string& name,
                         const std::string& temporary) {
  impl_->folder = folder.impl_.get();
  impl_->name = name;
  const int fd = ::openat(impl_->folder->fd, temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return TStatus::FromErrno(errno);
  impl_->fd = fd;
  impl_->temporary = temporary;
  struct stat status {};
  if (::fstat(fd, &status) == 0) {
    const mode_t mode = PolicyMode(status.st_mode, impl_->folder->mode);
    if ((status.st_mode & 07777) != mode) ::fchmod(fd, mode);
  }
  return {};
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
  if (TStatus synced = SyncSoFar(); !synced.Ok()) return synced;
  const int fd = impl_->fd;
  impl_->fd = -1;
  if (::close(fd) != 0 && errno != EINTR) return TStatus::FromErrno(errno);
  return {};
}

TStatus TNewFile::Replace() {
  const int folder = impl_->folder->fd;
#if defined(O_PATH)
  // O_PATH opens nothing: no device is touched, and a link is not followed.
  if (impl_->replaced < 0) {
    impl_->replaced = ::openat(folder, impl_->name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  }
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

#include "platform/ReplaceFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include "platform/WindowsNames.h"

namespace platform {

void FailWritesPastTheFileSizeLimit() {
#if defined(SIGXFSZ)
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

namespace {
void CloseQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}

// The process's umask. While it is read it is 077, so that a file another
// thread creates meanwhile gets no more than it would have.
mode_t Umask() {
  const mode_t mask = ::umask(077);
  ::umask(mask);
  return mask;
}

// A saved file's mode: what the umask leaves of 0666, less what the folder
// does not give: write for others never, read for others and write for the
// group only where the folder gives them.
mode_t PolicyMode(mode_t folder) {
  mode_t mode = 0666 & ~Umask() & ~S_IWOTH;
  if ((folder & S_IROTH) == 0) mode &= ~S_IROTH;
  if ((folder & S_IWGRP) == 0) mode &= ~S_IWGRP;
  return mode;
}

// A lock file's mode: read and write for exactly those who may write the
// folder (a journal's: read).
mode_t LockMode(mode_t folder) {
  if ((folder & S_IWOTH) != 0) return 0666;
  if ((folder & S_IWGRP) != 0) return 0660;
  return 0600;
}

TStatus WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t got = ::write(fd, data, size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return TStatus::FromErrno(errno);
    if (got == 0) return TStatus::FromErrno(ENOSPC);
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  return {};
}
}  // namespace

struct TFolder::TImpl {
  int fd = -1;
  int lock = -1;
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;
  gid_t group = 0;
};

TFolder::TFolder() : impl_(std::make_unique<TImpl>()) {}
TFolder::~TFolder() {
  CloseQuietly(impl_->lock);  // the lock goes with it
  CloseQuietly(impl_->fd);
}

TStatus TFolder::Open(const std::string& folder) {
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

TStatus TFolder::TryLock(const std::string& name) {
  // The file stays in the folder, so that no one ever locks a file another
  // has just removed. Created owner-only, then given the folder's group and
  // the mode of those who may write the folder: anyone else cannot open
  // it, so cannot hold it either.
  int fd = -1;
  while (fd < 0) {
    fd = ::openat(impl_->fd, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) break;
    fd =
        ::openat(impl_->fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return TStatus::FromErrno(errno);
  // The lock belongs to the open file: two TFolders of one process exclude
  // each other too.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    ::close(fd);
    return error == EWOULDBLOCK || error == EAGAIN ? TStatus::Busy() : TStatus::FromErrno(error);
  }
  // Held: its owner gives it the folder's group and the mode of the folder's
  // writers, also when it stands already: a lock file left narrower (by an
  // earlier version, or before the folder was opened to more) would keep
  // the others out for good. Only the owner may; for the others the error
  // names the lock file, which an administrator then fixes.
  struct stat status {};
  if (::fstat(fd, &status) == 0 && status.st_uid == ::geteuid()) {
    if (status.st_gid != impl_->group && ::fchown(fd, static_cast<uid_t>(-1), impl_->group) != 0) {
      // Not a member of the folder's group: the file stays in the owner's.
    }
    if ((status.st_mode & 07777) != LockMode(impl_->mode)) ::fchmod(fd, LockMode(impl_->mode));
  }
  CloseQuietly(impl_->lock);
  impl_->lock = fd;
  return {};
}

bool TFolder::SameAs(const TFolder& other) const {
  return impl_->device == other.impl_->device && impl_->inode == other.impl_->inode;
}

TStatus TFolder::CheckTarget(const std::string& name) const {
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

TStatus TFolder::Holds(const std::string& name, bool& present) const {
  struct stat status {};
  present = ::fstatat(impl_->fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
  return present || errno == ENOENT ? TStatus() : TStatus::FromErrno(errno);
}

TStatus TFolder::OwnedAlike(const std::string& name, const TFolder& other,
                            const std::string& otherName, bool& alike) const {
  struct stat mine {
  }, theirs{};
  alike = false;
  if (::fstatat(impl_->fd, name.c_str(), &mine, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? TStatus() : TStatus::FromErrno(errno);
  }
  if (::fstatat(other.impl_->fd, otherName.c_str(), &theirs, AT_SYMLINK_NOFOLLOW) != 0) {
    return TStatus::FromErrno(errno);
  }
  alike = mine.st_uid == theirs.st_uid;
  return {};
}

TStatus TFolder::Sync() {
  if (::fsync(impl_->fd) != 0 && errno != EINVAL && errno != EROFS) {
    return TStatus::FromErrno(errno);
  }
  return {};
}

TStatus TFolder::Link(const std::string& name, const std::string& to) {
  // Without AT_SYMLINK_FOLLOW a link at the name gets the second name itself.
  if (::linkat(impl_->fd, name.c_str(), impl_->fd, to.c_str(), 0) == 0) return {};
  const int error = errno;
  if (error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == EMLINK ||
      error == ENOSYS) {
    return TStatus::Unsupported();  // FAT, some network shares
  }
  return TStatus::FromErrno(error);
}

TStatus TFolder::Rename(const std::string& from, const std::string& to) {
  if (::renameat(impl_->fd, from.c_str(), impl_->fd, to.c_str()) != 0) {
    return TStatus::FromErrno(errno);
  }
  return {};
}

TStatus TFolder::Remove(const std::string& name) {
  if (::unlinkat(impl_->fd, name.c_str(), 0) != 0 && errno != ENOENT) {
    return TStatus::FromErrno(errno);
  }
  return {};
}

TStatus TFolder::RemoveNewFile(const std::string& name) { return Remove(name); }

TStatus TFolder::WriteSmallFile(const std::string& name, const std::string& bytes) {
  const int fd =
      ::openat(impl_->fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return TStatus::FromErrno(errno);
  TStatus written = WriteAll(fd, bytes.data(), bytes.size());
  if (written.Ok() && ::fchmod(fd, LockMode(impl_->mode) & 0644) != 0) {
    written = TStatus::FromErrno(errno);
  }
  if (written.Ok() && ::fsync(fd) != 0) written = TStatus::FromErrno(errno);
  if (::close(fd) != 0 && written.Ok() && errno != EINTR) written = TStatus::FromErrno(errno);
  if (!written.Ok()) Remove(name);
  return written;
}

TStatus TFolder::ReadSmallFile(const std::string& name, std::string& bytes, bool& present) const {
  bytes.clear();
  present = true;
  const int fd = ::openat(impl_->fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    present = errno != ENOENT;
    if (errno == ELOOP) return TStatus::Unsupported();  // a link
    return present ? TStatus::FromErrno(errno) : TStatus();
  }
  struct stat status {};
  TStatus read;
  if (::fstat(fd, &status) != 0) {
    read = TStatus::FromErrno(errno);
  } else if (!S_ISREG(status.st_mode) || status.st_size >= (1 << 20)) {
    read = TStatus::Unsupported();
  }
  char block[4096];
  while (read.Ok()) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) read = TStatus::FromErrno(errno);
    if (got <= 0) break;
    bytes.append(block, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return read;
}

struct TNewFile::TImpl {
  TFolder::TImpl* folder = nullptr;
  std::string name;       // the target's
  std::string temporary;  // empty once it replaced the target
  int fd = -1;
  int replaced = -1;  // the file replaced, held until this goes
  mode_t mode = 0;    // the policy's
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

TStatus TNewFile::Create(TFolder& folder, const std::string& name, const std::string& temporary) {
  impl_->folder = folder.impl_.get();
  impl_->name = name;
  impl_->mode = PolicyMode(impl_->folder->mode);
  // Owner-only from its creation (never more than the policy's mode): no
  // one else opens it while it is written.
  const int fd = ::openat(impl_->folder->fd, temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, impl_->mode & 0600);
  if (fd < 0) return TStatus::FromErrno(errno);
  impl_->fd = fd;
  impl_->temporary = temporary;
  return {};
}

TStatus TNewFile::Write(const char* data, std::size_t size) {
  return WriteAll(impl_->fd, data, size);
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
  // Whole now: the policy's mode, on disk with the bytes.
  struct stat status {};
  if (::fstat(impl_->fd, &status) == 0 && (status.st_mode & 07777) != impl_->mode &&
      ::fchmod(impl_->fd, impl_->mode) != 0) {
    return TStatus::FromErrno(errno);
  }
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

#include "platform/ReplaceFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/WindowsNames.h"

namespace platform {

void FailWritesInsteadOfEndingTheProcess() {
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}

const char* const kPathDelimiters = "/";

TStatus FolderInTheWay() { return TStatus::FromErrno(EISDIR); }

namespace {
TStatus FromCall(int result) { return result == 0 ? TStatus() : TStatus::FromErrno(errno); }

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

// Read and write for exactly those who may write the folder.
mode_t WritersMode(mode_t folder) {
  if ((folder & S_IWOTH) != 0) return 0666;
  if ((folder & S_IWGRP) != 0) return 0660;
  return 0600;
}

// A new file's mode once it is whole (see TNewFile::TKind).
mode_t FinalMode(mode_t folder, TNewFile::TKind kind) {
  if (kind == TNewFile::TKind::kOwn) return WritersMode(folder) & 0644;
  mode_t mode = 0666 & ~Umask() & ~S_IWOTH;
  if ((folder & S_IROTH) == 0) mode &= ~S_IROTH;
  if ((folder & S_IWGRP) == 0) mode &= ~S_IWGRP;
  return mode;
}
}  // namespace

struct TFolder::TImpl {
  int fd = -1;
  int lock = -1;
  struct stat status {};
};

TFolder::TFolder() : impl_(std::make_unique<TImpl>()) {}
TFolder::~TFolder() {
  CloseQuietly(impl_->lock);  // the lock goes with it
  CloseQuietly(impl_->fd);
}

TStatus TFolder::Open(const std::string& folder) {
  impl_->fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (impl_->fd < 0) return TStatus::FromErrno(errno);
  return FromCall(::fstat(impl_->fd, &impl_->status));
}

TStatus TFolder::TryLock(const std::string& name) {
  // The file stays in the folder, so that no one ever locks a file another
  // has just removed. Created owner-only; anyone who cannot open it cannot
  // hold it either.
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
  int locked = 0;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? TStatus::Busy() : TStatus::FromErrno(error);
  }
  // Held: its owner gives it the folder's group and the mode of the folder's
  // writers, also when it stands already: a lock file left narrower (by an
  // earlier version, or before the folder was opened to more) would keep
  // the others out for good. Only the owner may; for the others the error
  // names the lock file, which an administrator then fixes.
  struct stat status {};
  if (::fstat(fd, &status) == 0 && status.st_uid == ::geteuid()) {
    if (status.st_gid != impl_->status.st_gid &&
        ::fchown(fd, static_cast<uid_t>(-1), impl_->status.st_gid) != 0) {
      // not a member of the folder's group: the file stays in the owner's
    }
    if ((status.st_mode & 07777) != WritersMode(impl_->status.st_mode))
      ::fchmod(fd, WritersMode(impl_->status.st_mode));
  }
  CloseQuietly(impl_->lock);
  impl_->lock = fd;
  return {};
}

bool TFolder::SameAs(const TFolder& other) const {
  return impl_->status.st_dev == other.impl_->status.st_dev &&
         impl_->status.st_ino == other.impl_->status.st_ino;
}

TStatus TFolder::Look(const std::string& name, TEntry& entry) const {
  struct stat status {};
  entry = {};
  if (::fstatat(impl_->fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? TStatus() : TStatus::FromErrno(errno);
  entry = {true, S_ISDIR(status.st_mode), status.st_uid};
  return {};
}

TStatus TFolder::MayWrite(const std::string& name) const {
  struct stat status {};
  if (::fstatat(impl_->fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(status.st_mode) || ::faccessat(impl_->fd, name.c_str(), W_OK, AT_EACCESS) == 0) {
    return {};
  }
  const int error = errno;
  return error == EACCES || error == EPERM || error == EROFS ? TStatus::FromErrno(error)
                                                             : TStatus();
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
  return FromCall(::renameat(impl_->fd, from.c_str(), impl_->fd, to.c_str()));
}

TStatus TFolder::Remove(const std::string& name) {
  if (::unlinkat(impl_->fd, name.c_str(), 0) != 0 && errno != ENOENT) {
    return TStatus::FromErrno(errno);
  }
  return {};
}

TStatus TFolder::ReadSmallFile(const std::string& name, std::string& bytes, bool& present) const {
  bytes.clear();
  // O_NONBLOCK: a FIFO there does not wait for a writer.
  const int fd = ::openat(impl_->fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  present = fd >= 0 || errno != ENOENT;
  if (fd < 0 && errno == ELOOP) return TStatus::Unsupported();  // a link
  if (fd < 0) return present ? TStatus::FromErrno(errno) : TStatus();
  struct stat status {};
  TStatus read = FromCall(::fstat(fd, &status));
  if (read.Ok() && (!S_ISREG(status.st_mode) || status.st_size >= (1 << 20))) {
    read = TStatus::Unsupported();
  }
  char block[4096];
  for (ssize_t got = 1; read.Ok() && got != 0;) {
    got = ::read(fd, block, sizeof block);
    if (got < 0 && errno != EINTR) read = TStatus::FromErrno(errno);
    if (got > 0) bytes.append(block, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return read;
}

struct TNewFile::TImpl {
  int folder = -1;
  std::string name;       // the target's
  std::string temporary;  // empty once it replaced the target
  int fd = -1;
  mode_t mode = 0;  // once whole
};

TNewFile::TNewFile() : impl_(std::make_unique<TImpl>()) {}

TNewFile::~TNewFile() {
  CloseQuietly(impl_->fd);
  if (!impl_->temporary.empty()) ::unlinkat(impl_->folder, impl_->temporary.c_str(), 0);
}

TStatus TNewFile::Create(TFolder& folder, const std::string& name, const std::string& temporary,
                         TKind kind) {
  impl_->folder = folder.impl_->fd;
  impl_->name = name;
  impl_->mode = FinalMode(folder.impl_->status.st_mode, kind);
  // Owner-only from its creation (never more than its final mode): no one
  // else opens it while it is written.
  impl_->fd = ::openat(impl_->folder, temporary.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, impl_->mode & 0600);
  if (impl_->fd < 0) return TStatus::FromErrno(errno);
  impl_->temporary = temporary;
  return {};
}

TStatus TNewFile::Write(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t got = ::write(impl_->fd, data, size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return TStatus::FromErrno(errno);
    if (got == 0) return TStatus::FromErrno(ENOSPC);
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  return {};
}

TStatus TNewFile::SyncSoFar() {
#if defined(__linux__)
  return FromCall(::fdatasync(impl_->fd));
#else
  return FromCall(::fsync(impl_->fd));
#endif
}

TStatus TNewFile::Finish() {
  // Whole now: its final mode, on disk with the bytes.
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
  const int folder = impl_->folder;
  if (::renameat(folder, impl_->temporary.c_str(), folder, impl_->name.c_str()) != 0) {
    return TStatus::FromErrno(errno);
  }
  impl_->temporary.clear();
  return {};
}

// This system takes every such name as a file's own.
bool SystemRefusesSaveName(std::string_view) { return false; }

}  // namespace platform

// A save's calls on Qt and the standard library alone: names looked at,
// renamed, linked and removed by std::filesystem (a rename replaces its
// target where the system allows it), files written by QFile. A lock is a
// QLockFile, which only those who may write the folder can create. Nothing
// is synced, and neither the umask nor owners are read: a file's final mode
// is 0644 less what the folder does not give (0640 less so for the
// program's own files).
#include "platform/ReplaceFile.h"

#include <QFile>
#include <QLockFile>
#include <QString>
#include <csignal>
#include <filesystem>

#include "platform/WindowsNames.h"

namespace platform {

void FailWritesInsteadOfEndingTheProcess() {
#if defined(SIGXFSZ)
  std::signal(SIGXFSZ, SIG_IGN);
#endif
#if defined(SIGPIPE)
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

namespace fs = std::filesystem;

#if defined(_WIN32)
const char* const kPathDelimiters = "/\\";
#else
const char* const kPathDelimiters = "/";
#endif

namespace {
TStatus FromErrorCode(const std::error_code& error) {
  if (!error) return {};
  std::string reason = error.message();
  if (reason.empty()) reason = "Unknown error " + std::to_string(error.value());
  return TStatus::Failed(reason);
}

TStatus FromQt(const QFileDevice& file) {
  return TStatus::Failed(file.errorString().toStdString());
}

// A Qt name for a std::filesystem path, spelt as the system spells it.
QString QtName(const fs::path& path) {
#if defined(_WIN32)
  return QString::fromStdWString(path.native());
#else
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}
}  // namespace

TStatus FolderInTheWay() { return FromErrorCode(std::make_error_code(std::errc::is_a_directory)); }

struct TFolder::TImpl {
  fs::path folder;
  fs::path canonical;
  std::unique_ptr<QLockFile> lock;

  fs::path Child(const std::string& name) const { return folder / fs::u8path(name); }
};

TFolder::TFolder() : impl_(std::make_unique<TImpl>()) {}
TFolder::~TFolder() = default;

TStatus TFolder::Open(const std::string& folder) {
  impl_->folder = fs::u8path(folder);
  std::error_code error;
  if (!fs::is_directory(impl_->folder, error) && !error)
    error = std::make_error_code(std::errc::not_a_directory);
  if (!error) impl_->canonical = fs::canonical(impl_->folder, error);
  return FromErrorCode(error);
}

// The lock file is created anew by each lock (which needs the right to
// write the folder) and removed when it lets go.
TStatus TFolder::TryLock(const std::string& name) {
  auto lock = std::make_unique<QLockFile>(QtName(impl_->Child(name)));
  lock->setStaleLockTime(0);  // a lock whose process is gone is stale
  if (!lock->tryLock(0)) {
    const QLockFile::LockError error = lock->error();
    if (error == QLockFile::LockFailedError) return TStatus::Busy();
    return TStatus::Failed(error == QLockFile::PermissionError ? "Permission denied"
                                                               : "The folder cannot be locked");
  }
  impl_->lock = std::move(lock);
  return {};
}

bool TFolder::SameAs(const TFolder& other) const {
  return impl_->canonical == other.impl_->canonical;
}

TStatus TFolder::Look(const std::string& name, TEntry& entry) const {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(impl_->Child(name), error);
  entry = {fs::exists(status), fs::is_directory(status), 0};
  if (entry.present || error == std::errc::no_such_file_or_directory) return {};
  return FromErrorCode(error);
}

TStatus TFolder::MayWrite(const std::string& name) const {
  // This layer reads no owners: a file without its owner's write bit is
  // the one it may not write.
  std::error_code error;
  const fs::file_status status = fs::symlink_status(impl_->Child(name), error);
  if (!fs::is_regular_file(status) ||
      (status.permissions() & fs::perms::owner_write) != fs::perms::none) {
    return {};
  }
  return FromErrorCode(std::make_error_code(std::errc::permission_denied));
}

TStatus TFolder::Sync() { return {}; }

TStatus TFolder::Link(const std::string& name, const std::string& to) {
  std::error_code error;
  fs::create_hard_link(impl_->Child(name), impl_->Child(to), error);
  if (error == std::errc::operation_not_permitted || error == std::errc::not_supported ||
      error == std::errc::function_not_supported || error == std::errc::too_many_links) {
    return TStatus::Unsupported();
  }
  return FromErrorCode(error);
}

TStatus TFolder::Rename(const std::string& from, const std::string& to) {
  std::error_code error;
  fs::rename(impl_->Child(from), impl_->Child(to), error);
  return FromErrorCode(error);
}

TStatus TFolder::Remove(const std::string& name) {
  std::error_code error;
  if (fs::is_directory(fs::symlink_status(impl_->Child(name), error))) return FolderInTheWay();
  fs::remove(impl_->Child(name), error);
  return FromErrorCode(error);
}

TStatus TFolder::ReadSmallFile(const std::string& name, std::string& bytes, bool& present) const {
  bytes.clear();
  std::error_code error;
  const fs::file_status status = fs::symlink_status(impl_->Child(name), error);
  present = fs::exists(status);
  if (!present) return {};
  if (!fs::is_regular_file(status)) return TStatus::Unsupported();
  QFile file(QtName(impl_->Child(name)));
  if (!file.open(QIODevice::ReadOnly)) return FromQt(file);
  if (file.size() >= (1 << 20)) return TStatus::Unsupported();
  bytes = file.readAll().toStdString();
  return file.error() == QFileDevice::NoError ? TStatus() : FromQt(file);
}

struct TNewFile::TImpl {
  fs::path target;
  fs::path temporary;  // empty once it replaced the target
  QFile file;
  QFileDevice::Permissions mode;  // once whole
};

TNewFile::TNewFile() : impl_(std::make_unique<TImpl>()) {}

TNewFile::~TNewFile() {
  impl_->file.close();
  std::error_code ignored;
  if (!impl_->temporary.empty()) fs::remove(impl_->temporary, ignored);
}

TStatus TNewFile::Create(TFolder& folder, const std::string& name, const std::string& temporary,
                         TKind kind) {
  impl_->target = folder.impl_->Child(name);
  using P = QFileDevice::Permission;
  const QFileDevice::Permissions given = QFile::permissions(QtName(folder.impl_->folder));
  impl_->mode = P::ReadOwner | P::WriteOwner;
  if (given.testFlag(kind == TKind::kOwn ? P::WriteGroup : P::ReadGroup))
    impl_->mode |= P::ReadGroup;
  if (given.testFlag(kind == TKind::kOwn ? P::WriteOther : P::ReadOther))
    impl_->mode |= P::ReadOther;
  // Owner-only from its creation; unbuffered, so that a write that fails
  // fails at once.
  impl_->file.setFileName(QtName(folder.impl_->Child(temporary)));
  if (!impl_->file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                        P::ReadOwner | P::WriteOwner)) {
    return FromQt(impl_->file);
  }
  impl_->temporary = folder.impl_->Child(temporary);
  return {};
}

TStatus TNewFile::Write(const char* data, std::size_t size) {
  while (size > 0) {
    const qint64 got = impl_->file.write(data, static_cast<qint64>(size));
    if (got <= 0) return FromQt(impl_->file);
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  return {};
}

TStatus TNewFile::SyncSoFar() { return {}; }

TStatus TNewFile::Finish() {
  impl_->file.close();
  if (impl_->file.error() != QFileDevice::NoError || !impl_->file.setPermissions(impl_->mode))
    return FromQt(impl_->file);
  return {};
}

TStatus TNewFile::Replace() {
  std::error_code error;
  fs::rename(impl_->temporary, impl_->target, error);
  if (error) return FromErrorCode(error);
  impl_->temporary.clear();
  return {};
}

// This system takes every such name as a file's own.
bool SystemRefusesSaveName(std::string_view) { return false; }

}  // namespace platform

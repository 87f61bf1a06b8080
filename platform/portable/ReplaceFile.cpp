// A save's calls on Qt and the standard library alone. A new file is
// written whole and synced by QSaveFile under the temporary name, then
// renamed onto its target by std::filesystem (which replaces the target
// where the system allows it). A lock is a QLockFile, which only those who
// may write the folder can create; there is no folder sync, and nothing is
// synced before the file is finished.
#include "platform/ReplaceFile.h"

#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QString>
#include <algorithm>
#include <csignal>
#include <filesystem>

#include "platform/WindowsNames.h"

namespace platform {

void FailWritesPastTheFileSizeLimit() {
#if defined(SIGXFSZ)
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kLongestName = 255;

// A Qt name for a std::filesystem path, spelt as the system spells it.
QString QtName(const fs::path& path) {
#if defined(_WIN32)
  return QString::fromStdWString(path.native());
#else
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

TStatus FromErrorCode(const std::error_code& error) {
  if (!error) return {};
  std::string reason = error.message();
  if (reason.empty()) reason = "Unknown error " + std::to_string(error.value());
  return TStatus::Failed(reason);
}
}  // namespace

struct TFolder::TImpl {
  fs::path folder;
  fs::path canonical;
  std::unique_ptr<QLockFile> lock;
};

TFolder::TFolder() : impl_(std::make_unique<TImpl>()) {}
TFolder::~TFolder() = default;

TStatus TFolder::Open(const std::string& folder) {
  impl_->folder = fs::u8path(folder);
  std::error_code error;
  const fs::file_status status = fs::status(impl_->folder, error);
  if (error) return FromErrorCode(error);
  if (!fs::is_directory(status))
    return FromErrorCode(std::make_error_code(std::errc::not_a_directory));
  impl_->canonical = fs::canonical(impl_->folder, error);
  return FromErrorCode(error);
}

// The lock file is created anew by each lock (which needs the right to
// write the folder) and removed when it lets go.
TStatus TFolder::TryLock(const std::string& name) {
  auto lock = std::make_unique<QLockFile>(QtName(impl_->folder / fs::u8path(name)));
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

TStatus TFolder::CheckTarget(const std::string& name) const {
  if (name.empty()) return FromErrorCode(std::make_error_code(std::errc::is_a_directory));
  const fs::path target = impl_->folder / fs::u8path(name);
  if (target.filename().native().size() > kLongestName) {
    return FromErrorCode(std::make_error_code(std::errc::filename_too_long));
  }
  std::error_code error;
  if (fs::is_directory(fs::symlink_status(target, error))) {
    return FromErrorCode(std::make_error_code(std::errc::is_a_directory));
  }
  return {};
}

TStatus TFolder::Holds(const std::string& name, bool& present) const {
  std::error_code error;
  present = fs::exists(fs::symlink_status(impl_->folder / fs::u8path(name), error));
  const bool absent = error == std::errc::no_such_file_or_directory;
  return present || absent ? TStatus() : FromErrorCode(error);
}

TStatus TFolder::OwnedAlike(const std::string& name, const TFolder&, const std::string&,
                            bool& alike) const {
  return Holds(name, alike);  // no owners read here
}

TStatus TFolder::Sync() { return {}; }

TStatus TFolder::Link(const std::string& name, const std::string& to) {
  std::error_code error;
  fs::create_hard_link(impl_->folder / fs::u8path(name), impl_->folder / fs::u8path(to), error);
  if (error == std::errc::operation_not_permitted || error == std::errc::not_supported ||
      error == std::errc::function_not_supported || error == std::errc::too_many_links) {
    return TStatus::Unsupported();
  }
  return FromErrorCode(error);
}

TStatus TFolder::Rename(const std::string& from, const std::string& to) {
  std::error_code error;
  fs::rename(impl_->folder / fs::u8path(from), impl_->folder / fs::u8path(to), error);
  return FromErrorCode(error);
}

TStatus TFolder::Remove(const std::string& name) {
  const fs::path path = impl_->folder / fs::u8path(name);
  std::error_code error;
  if (fs::is_directory(fs::symlink_status(path, error))) {
    return FromErrorCode(std::make_error_code(std::errc::is_a_directory));
  }
  fs::remove(path, error);
  return FromErrorCode(error);
}

// QSaveFile writes a temporary of its own beside its target: the target's
// name, a dot and six letters or digits.
TStatus TFolder::RemoveNewFile(const std::string& name) {
  TStatus removed = Remove(name);
  const auto isLetter = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  };
  std::error_code error;
  for (fs::directory_iterator entry(impl_->folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string entryName = entry->path().filename().u8string();
    if (entryName.size() == name.size() + 7 && entryName.compare(0, name.size(), name) == 0 &&
        entryName[name.size()] == '.' &&
        std::all_of(entryName.begin() + static_cast<std::ptrdiff_t>(name.size()) + 1,
                    entryName.end(), isLetter)) {
      const TStatus also = Remove(entryName);
      if (removed.Ok()) removed = also;
    }
  }
  return removed;
}

TStatus TFolder::WriteSmallFile(const std::string& name, const std::string& bytes) {
  bool present = false;
  if (const TStatus looked = Holds(name, present); !looked.Ok()) return looked;
  if (present) return FromErrorCode(std::make_error_code(std::errc::file_exists));
  QSaveFile file(QtName(impl_->folder / fs::u8path(name)));
  bool written = file.open(QIODevice::WriteOnly) &&
                 file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                     static_cast<qint64>(bytes.size());
  // Readable by those who may write the folder, as far as Qt tells them.
  const QFileDevice::Permissions folder = QFile::permissions(QtName(impl_->folder)) &
                                          (QFileDevice::WriteGroup | QFileDevice::WriteOther);
  QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  if ((folder & QFileDevice::WriteGroup) != 0) mode |= QFileDevice::ReadGroup;
  if ((folder & QFileDevice::WriteOther) != 0) mode |= QFileDevice::ReadOther;
  written = written && file.setPermissions(mode);
  if (written && file.commit()) return {};
  const QString reason = file.errorString();
  file.cancelWriting();
  RemoveNewFile(name);
  return TStatus::Failed(reason.toStdString());
}

TStatus TFolder::ReadSmallFile(const std::string& name, std::string& bytes, bool& present) const {
  bytes.clear();
  const fs::path path = impl_->folder / fs::u8path(name);
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  present = fs::exists(status);
  if (!present) return {};
  if (!fs::is_regular_file(status)) return TStatus::Unsupported();
  QFile file(QtName(path));
  if (!file.open(QIODevice::ReadOnly)) return TStatus::Failed(file.errorString().toStdString());
  if (file.size() >= (1 << 20)) return TStatus::Unsupported();
  bytes = file.readAll().toStdString();
  if (file.error() != QFileDevice::NoError)
    return TStatus::Failed(file.errorString().toStdString());
  return {};
}

struct TNewFile::TImpl {
  fs::path folder;
  fs::path target;
  fs::path temporary;
  std::unique_ptr<QSaveFile> file;
  bool named = false;  // the temporary stands under its name
};

TNewFile::TNewFile() : impl_(std::make_unique<TImpl>()) {}

TNewFile::~TNewFile() {
  if (impl_->file) impl_->file->cancelWriting();
  if (impl_->named) {
    std::error_code ignored;
    fs::remove(impl_->temporary, ignored);
  }
}

TStatus TNewFile::Create(TFolder& folder, const std::string& name, const std::string& temporary) {
  impl_->folder = folder.impl_->folder;
  impl_->target = folder.impl_->folder / fs::u8path(name);
  impl_->temporary = folder.impl_->folder / fs::u8path(temporary);
  std::error_code error;
  if (fs::exists(fs::symlink_status(impl_->temporary, error))) {
    return FromErrorCode(std::make_error_code(std::errc::file_exists));
  }
  // The temporary's name is taken from now on, owner-only: an empty file,
  // which QSaveFile's own temporary (given its mode) replaces when the file
  // is finished.
  QFile placeholder(QtName(impl_->temporary));
  if (!placeholder.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    return TStatus::Failed(placeholder.errorString().toStdString());
  }
  placeholder.close();
  impl_->named = true;
  impl_->file = std::make_unique<QSaveFile>(QtName(impl_->temporary));
  if (!impl_->file->open(QIODevice::WriteOnly)) {
    const QString reason = impl_->file->errorString();
    impl_->file.reset();
    return TStatus::Failed(reason.toStdString());
  }
  return {};
}

TStatus TNewFile::Write(const char* data, std::size_t size) {
  while (size > 0) {
    const qint64 got = impl_->file->write(data, static_cast<qint64>(size));
    if (got <= 0) return TStatus::Failed(impl_->file->errorString().toStdString());
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  return {};
}

bool TNewFile::SyncsSoFar() const { return false; }
TStatus TNewFile::SyncSoFar() { return {}; }

TStatus TNewFile::Finish() {
  const bool committed = impl_->file->commit();
  const QString reason = impl_->file->errorString();
  impl_->file.reset();
  if (!committed) return TStatus::Failed(reason.toStdString());
  // The policy's mode (see the header), never the replaced file's.
  std::error_code error;
  const fs::perms folder = fs::status(impl_->folder, error).permissions();
  fs::perms mode = fs::status(impl_->temporary, error).permissions();
  if (!error) {
    mode &= fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
            fs::perms::group_write | fs::perms::others_read;
    if ((folder & fs::perms::others_read) == fs::perms::none) mode &= ~fs::perms::others_read;
    if ((folder & fs::perms::group_write) == fs::perms::none) mode &= ~fs::perms::group_write;
    fs::permissions(impl_->temporary, mode, error);
  }
  return {};
}

TStatus TNewFile::Replace() {
  std::error_code error;
  fs::rename(impl_->temporary, impl_->target, error);
  if (error) return FromErrorCode(error);
  impl_->named = false;
  return {};
}

}  // namespace platform

namespace platform {
// This system takes every such name as a file's own.
bool SystemRefusesSaveName(std::string_view) { return false; }
}  // namespace platform

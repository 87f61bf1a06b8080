// Replacing files on Qt and the standard library alone. A new file is
// written whole and synced by QSaveFile under the temporary name, then
// renamed onto its target by std::filesystem (which replaces the target
// where the system allows it). The folder's lock is a lock file; there is no
// folder sync, and nothing is synced before the file is finished.
#include "platform/ReplaceFile.h"

#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QString>
#include <filesystem>

#include "platform/WindowsNames.h"

namespace platform {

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

struct TSaveFolder::TImpl {
  fs::path folder;
  fs::path canonical;
  std::unique_ptr<QLockFile> lock;
};

TSaveFolder::TSaveFolder() : impl_(std::make_unique<TImpl>()) {}
TSaveFolder::~TSaveFolder() = default;

TStatus TSaveFolder::Open(const std::string& folder) {
  impl_->folder = fs::u8path(folder);
  std::error_code error;
  const fs::file_status status = fs::status(impl_->folder, error);
  if (error) return FromErrorCode(error);
  if (!fs::is_directory(status))
    return FromErrorCode(std::make_error_code(std::errc::not_a_directory));
  impl_->canonical = fs::canonical(impl_->folder, error);
  return FromErrorCode(error);
}

TStatus TSaveFolder::Lock() {
  impl_->lock = std::make_unique<QLockFile>(QtName(impl_->folder / ".oxbelt.lock"));
  impl_->lock->setStaleLockTime(0);  // a lock whose process is gone is stale
  if (!impl_->lock->lock()) {
    return TStatus::Failed(impl_->lock->error() == QLockFile::PermissionError
                               ? "Permission denied"
                               : "The folder cannot be locked");
  }
  return {};
}

bool TSaveFolder::SameAs(const TSaveFolder& other) const {
  return impl_->canonical == other.impl_->canonical;
}

void TSaveFolder::RemoveStaleTemporaries() {
  std::error_code error;
  for (fs::directory_iterator entry(impl_->folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (IsTemporaryName(entry->path().filename().u8string(), true)) {
      std::error_code ignored;
      fs::remove(entry->path(), ignored);
    }
  }
}

TStatus TSaveFolder::CheckTarget(const std::string& name) const {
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

bool TSaveFolder::Holds(const std::string& name) const {
  std::error_code error;
  return fs::exists(fs::symlink_status(impl_->folder / fs::u8path(name), error));
}

TStatus TSaveFolder::Sync() { return {}; }

struct TNewFile::TImpl {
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

TStatus TNewFile::Create(TSaveFolder& folder, const std::string& name) {
  impl_->target = folder.impl_->folder / fs::u8path(name);
  for (int attempt = 0; attempt < 100; ++attempt) {
    impl_->temporary = folder.impl_->folder / NewTemporaryName();
    std::error_code error;
    if (fs::exists(fs::symlink_status(impl_->temporary, error))) continue;
    impl_->file = std::make_unique<QSaveFile>(QtName(impl_->temporary));
    if (!impl_->file->open(QIODevice::WriteOnly)) {
      const QString reason = impl_->file->errorString();
      impl_->file.reset();
      return TStatus::Failed(reason.toStdString());
    }
    return {};
  }
  return FromErrorCode(std::make_error_code(std::errc::file_exists));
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
  impl_->named = true;
  return {};
}

TStatus TNewFile::Replace() {
  std::error_code error;
  // A file replaced keeps its permissions.
  const fs::file_status target = fs::symlink_status(impl_->target, error);
  if (fs::is_regular_file(target)) fs::permissions(impl_->temporary, target.permissions(), error);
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

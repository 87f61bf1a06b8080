// Replacing files on Windows. Names go to the system as UTF-16. The new
// file is written under a temporary name beside its target, flushed to disk
// (FlushFileBuffers) and moved onto the target with MoveFileExW, replacing
// it, written through; a link or junction at the target's name is replaced
// itself, never followed. The folder's lock is LockFileEx on a lock file in
// it, let go with the handle (also when the process is killed), and the file
// removed with its last handle.
#include "platform/ReplaceFile.h"

#include "platform/WindowsNames.h"
#include "platform/windows/Text.h"

namespace platform {

using windows::FromError;
using windows::FromLastError;

namespace {
const wchar_t kLockName[] = L".oxbelt.lock";

void CloseQuietly(HANDLE& handle) {
  if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  handle = INVALID_HANDLE_VALUE;
}

// What stands at `path` itself (a link is not followed), or
// INVALID_FILE_ATTRIBUTES.
DWORD AttributesAt(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()); }

constexpr DWORD kFolderLink = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
}  // namespace

struct TSaveFolder::TImpl {
  std::wstring folder;  // ends in "\"
  HANDLE handle = INVALID_HANDLE_VALUE;
  HANDLE lock = INVALID_HANDLE_VALUE;
  DWORD volume = 0;
  std::uint64_t index = 0;

  // `name` in this folder, or false when it cannot be a name.
  bool Child(const std::string& name, std::wstring& path) const {
    std::wstring wide;
    if (!windows::Wide(name, wide)) return false;
    path = folder + wide;
    return true;
  }
};

TSaveFolder::TSaveFolder() : impl_(std::make_unique<TImpl>()) {}

TSaveFolder::~TSaveFolder() {
  CloseQuietly(impl_->lock);  // the lock goes with it
  CloseQuietly(impl_->handle);
}

TStatus TSaveFolder::Open(const std::string& folder) {
  std::wstring name;
  if (folder.empty() || !windows::Wide(folder, name)) return FromError(ERROR_INVALID_NAME);
  // Held open without delete sharing: the folder cannot be renamed or
  // removed while a save writes into it, so its name stays the folder's.
  const HANDLE handle =
      ::CreateFileW(name.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FromLastError();
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle, &information)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    return FromError(error);
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::CloseHandle(handle);
    return FromError(ERROR_DIRECTORY);
  }
  impl_->handle = handle;
  impl_->volume = information.dwVolumeSerialNumber;
  impl_->index = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  impl_->folder = name;
  if (impl_->folder.back() != L'\\' && impl_->folder.back() != L'/') impl_->folder += L'\\';
  return {};
}

TStatus TSaveFolder::Lock() {
  // The lock file goes when the last save that has it open lets go: nothing
  // is left beside the saved files. One that is going away as it is opened
  // refuses the open for a moment; the next try makes a new one.
  const std::wstring path = impl_->folder + kLockName;
  HANDLE lock = INVALID_HANDLE_VALUE;
  for (int attempt = 0; lock == INVALID_HANDLE_VALUE; ++attempt) {
    // Opened for writing and shared with writers only: one who may not
    // write it (the folder's readers) can neither create it nor open it
    // while a save holds it, so cannot hold the lock either.
    lock = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (lock != INVALID_HANDLE_VALUE) break;
    const DWORD error = ::GetLastError();
    if (error != ERROR_ACCESS_DENIED || attempt == 100) return FromError(error);
    ::Sleep(10);
  }
  OVERLAPPED first{};
  if (!::LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &first)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(lock);
    return FromError(error);
  }
  impl_->lock = lock;
  return {};
}

bool TSaveFolder::SameAs(const TSaveFolder& other) const {
  return impl_->volume == other.impl_->volume && impl_->index == other.impl_->index;
}

void TSaveFolder::RemoveStaleTemporaries() {
  WIN32_FIND_DATAW entry{};
  const std::wstring pattern = impl_->folder + L"*";
  const HANDLE entries = ::FindFirstFileW(pattern.c_str(), &entry);
  if (entries == INVALID_HANDLE_VALUE) return;
  do {
    if (IsTemporaryName(windows::Utf8(entry.cFileName))) {
      ::DeleteFileW((impl_->folder + entry.cFileName).c_str());
    }
  } while (::FindNextFileW(entries, &entry));
  ::FindClose(entries);
}

TStatus TSaveFolder::CheckTarget(const std::string& name) const {
  if (name.empty()) return FromError(ERROR_ACCESS_DENIED);  // the folder itself
  std::wstring path;
  if (!impl_->Child(name, path)) return FromError(ERROR_INVALID_NAME);
  DWORD longest = 0;
  if (::GetVolumeInformationByHandleW(impl_->handle, nullptr, 0, nullptr, &longest, nullptr,
                                      nullptr, 0) &&
      longest > 0 && path.size() - impl_->folder.size() > longest) {
    return FromError(ERROR_FILENAME_EXCED_RANGE);
  }
  const DWORD attributes = AttributesAt(path);
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & kFolderLink) == FILE_ATTRIBUTE_DIRECTORY) {
    return FromError(ERROR_ACCESS_DENIED);  // a folder stands there
  }
  return {};
}

bool TSaveFolder::Holds(const std::string& name) const {
  std::wstring path;
  return impl_->Child(name, path) && AttributesAt(path) != INVALID_FILE_ATTRIBUTES;
}

// Windows has no sync of a folder's entries: the move is written through.
TStatus TSaveFolder::Sync() { return {}; }

struct TNewFile::TImpl {
  std::wstring target;
  std::wstring temporary;  // empty once it replaced the target
  HANDLE handle = INVALID_HANDLE_VALUE;
};

TNewFile::TNewFile() : impl_(std::make_unique<TImpl>()) {}

TNewFile::~TNewFile() {
  CloseQuietly(impl_->handle);
  if (!impl_->temporary.empty()) ::DeleteFileW(impl_->temporary.c_str());
}

TStatus TNewFile::Create(TSaveFolder& folder, const std::string& name) {
  if (!folder.impl_->Child(name, impl_->target)) return FromError(ERROR_INVALID_NAME);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring temporary = folder.impl_->folder + [] {
      std::wstring wide;
      windows::Wide(NewTemporaryName(), wide);
      return wide;
    }();
    // CREATE_NEW: never a file, a link or a device that stands there.
    const HANDLE handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      impl_->handle = handle;
      impl_->temporary = temporary;
      return {};
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return FromError(error);
  }
  return FromError(ERROR_FILE_EXISTS);
}

TStatus TNewFile::Write(const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD ask = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!::WriteFile(impl_->handle, data, ask, &got, nullptr)) return FromLastError();
    if (got == 0) return FromError(ERROR_DISK_FULL);
    data += got;
    size -= got;
  }
  return {};
}

bool TNewFile::SyncsSoFar() const { return true; }

TStatus TNewFile::SyncSoFar() {
  if (!::FlushFileBuffers(impl_->handle)) return FromLastError();
  return {};
}

TStatus TNewFile::Finish() {
  if (TStatus flushed = SyncSoFar()) return flushed;
  const HANDLE handle = impl_->handle;
  impl_->handle = INVALID_HANDLE_VALUE;
  if (!::CloseHandle(handle)) return FromLastError();
  return {};
}

TStatus TNewFile::Replace() {
  // A junction or a link to a folder cannot be moved onto: it goes first,
  // the link itself and never what it points at.
  const DWORD attributes = AttributesAt(impl_->target);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kFolderLink) == kFolderLink &&
      !::RemoveDirectoryW(impl_->target.c_str())) {
    return FromLastError();
  }
  if (!::MoveFileExW(impl_->temporary.c_str(), impl_->target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return FromLastError();
  }
  impl_->temporary.clear();
  return {};
}

}  // namespace platform

namespace platform {
bool SystemRefusesSaveName(std::string_view name) { return IsWindowsHazard(name); }
}  // namespace platform

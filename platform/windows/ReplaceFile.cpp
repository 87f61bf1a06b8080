// A save's calls on Windows. Names go to the system as UTF-16. A new file
// is written, hidden, under the caller's temporary name beside its target,
// flushed to disk (FlushFileBuffers), shown again (unless it is one of the
// program's own) and moved onto the target with MoveFileExW, replacing it,
// written through; a link or junction at the target's name is replaced
// itself, never followed. A lock is LockFileEx on a hidden lock file, let go
// with the handle (also when the process is killed), and the file removed
// with its last handle: Explorer shows none of the program's own files.
//
// A new file's mode has no meaning here: it takes the access the folder's
// inheritable ACL gives (Windows has no umask and no bits for the group or
// others), so the header's mode policy is the folder's ACL on this system.
// Windows has no sync of a folder's entries: a move is written through
// instead, and a file's own flush takes its entry with it.
#include "platform/ReplaceFile.h"

#include "platform/WindowsNames.h"
#include "platform/windows/Text.h"

// The cause of the last failed call as the kernel gave it (ntdll; MinGW's
// headers lack it).
extern "C" LONG NTAPI RtlGetLastNtStatus();

namespace platform {

void FailWritesInsteadOfEndingTheProcess() {}  // no such signals here

const char* const kPathDelimiters = "/\\";

using windows::FromError;
using windows::FromLastError;

TStatus FolderInTheWay() { return FromError(ERROR_ACCESS_DENIED); }

namespace {
void CloseQuietly(HANDLE& handle) {
  if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  handle = INVALID_HANDLE_VALUE;
}

constexpr DWORD kFolderLink = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;

// STATUS_DELETE_PENDING: a file that goes once its last handle is closed
// refused an open, which Windows reports as "Access denied".
constexpr LONG kDeletePending = static_cast<LONG>(0xC0000056);

// Errors of a file system that has no second names of a file (FAT, exFAT,
// some network shares), or no more of them for this file.
bool NoHardLinks(DWORD error) {
  return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_TOO_MANY_LINKS || error == ERROR_CALL_NOT_IMPLEMENTED;
}

// `from` moved onto `to`, replacing it, and written through.
TStatus Move(const std::wstring& from, const std::wstring& to) {
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return {};
  return FromLastError();
}
}  // namespace

struct TFolder::TImpl {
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

TFolder::TFolder() : impl_(std::make_unique<TImpl>()) {}

TFolder::~TFolder() {
  CloseQuietly(impl_->lock);  // the lock goes with it
  CloseQuietly(impl_->handle);
}

TStatus TFolder::Open(const std::string& folder) {
  std::wstring name;
  if (folder.empty() || !windows::Wide(folder, name)) return FromError(ERROR_INVALID_NAME);
  // Held open without delete sharing: the folder cannot be renamed or
  // removed while a save writes into it, so its name stays the folder's.
  const HANDLE handle =
      ::CreateFileW(name.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FromLastError();
  impl_->handle = handle;  // closed with this, should the rest fail
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle, &information)) return FromLastError();
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return FromError(ERROR_DIRECTORY);
  }
  impl_->volume = information.dwVolumeSerialNumber;
  impl_->index = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  impl_->folder = name;
  if (impl_->folder.back() != L'\\' && impl_->folder.back() != L'/') impl_->folder += L'\\';
  return {};
}

TStatus TFolder::TryLock(const std::string& name) {
  // The lock file goes when the last one that has it open lets go: nothing
  // is left beside the saved files. Once the first has let go, the file is
  // going away while a later one still holds it, and Windows refuses to
  // open it ("Access denied") until that one lets go too: busy, as for the
  // lock itself.
  std::wstring path;
  if (!impl_->Child(name, path)) return FromError(ERROR_INVALID_NAME);
  // Opened for writing and shared with writers only: one who may not write
  // the folder can neither create it nor open it while a save holds it, so
  // cannot hold the lock nor keep a writer waiting.
  const HANDLE lock =
      ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (lock == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED && ::RtlGetLastNtStatus() == kDeletePending) {
      return TStatus::Busy();
    }
    return FromError(error);
  }
  // The lock belongs to the handle: two TFolders of one process exclude
  // each other too.
  OVERLAPPED first{};
  if (!::LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(lock);
    return error == ERROR_LOCK_VIOLATION ? TStatus::Busy() : FromError(error);
  }
  CloseQuietly(impl_->lock);
  impl_->lock = lock;
  return {};
}

bool TFolder::SameAs(const TFolder& other) const {
  return impl_->volume == other.impl_->volume && impl_->index == other.impl_->index;
}

TStatus TFolder::Look(const std::string& name, TEntry& entry) const {
  entry = {};
  std::wstring path;
  if (!impl_->Child(name, path)) return FromError(ERROR_INVALID_NAME);
  DWORD longest = 0;
  if (::GetVolumeInformationByHandleW(impl_->handle, nullptr, 0, nullptr, &longest, nullptr,
                                      nullptr, 0) &&
      longest > 0 && path.size() - impl_->folder.size() > longest) {
    return FromError(ERROR_FILENAME_EXCED_RANGE);
  }
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
    return FromError(error);
  }
  entry.present = true;
  entry.folder = (attributes & kFolderLink) == FILE_ATTRIBUTE_DIRECTORY;
  return {};
}

TStatus TFolder::MayWrite(const std::string& name) const {
  std::wstring path;
  if (!impl_->Child(name, path)) return {};
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) !=
          FILE_ATTRIBUTE_READONLY)
    return {};
  return FromError(ERROR_ACCESS_DENIED);
}

// Windows has no sync of a folder's entries: the move is written through.
TStatus TFolder::Sync() { return {}; }

TStatus TFolder::Link(const std::string& name, const std::string& to) {
  std::wstring from, target;
  if (!impl_->Child(name, from) || !impl_->Child(to, target)) return FromError(ERROR_INVALID_NAME);
  // A hard link made at a link would be one of the file it points to: a
  // link (or a junction) has no second name of its own here.
  const DWORD attributes = ::GetFileAttributesW(from.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FromLastError();
  if ((attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return TStatus::Unsupported();
  }
  if (::CreateHardLinkW(target.c_str(), from.c_str(), nullptr)) return {};
  const DWORD error = ::GetLastError();
  return NoHardLinks(error) ? TStatus::Unsupported() : FromError(error);
}

TStatus TFolder::Rename(const std::string& from, const std::string& to) {
  std::wstring source, target;
  if (!impl_->Child(from, source) || !impl_->Child(to, target)) {
    return FromError(ERROR_INVALID_NAME);
  }
  return Move(source, target);
}

TStatus TFolder::Remove(const std::string& name) {
  std::wstring path;
  if (!impl_->Child(name, path)) return FromError(ERROR_INVALID_NAME);
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  // A link to a folder, or a junction, is removed as a folder is, the link
  // itself; a folder never.
  if ((attributes & kFolderLink) == FILE_ATTRIBUTE_DIRECTORY) return FromError(ERROR_ACCESS_DENIED);
  const bool removed = (attributes & kFolderLink) == kFolderLink ? ::RemoveDirectoryW(path.c_str())
                                                                 : ::DeleteFileW(path.c_str());
  if (!removed) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return FromError(error);
  }
  return {};
}

TStatus TFolder::ReadSmallFile(const std::string& name, std::string& bytes, bool& present) const {
  bytes.clear();
  present = true;
  std::wstring path;
  if (!impl_->Child(name, path)) return FromError(ERROR_INVALID_NAME);
  // The link itself, never what it points at; a folder is opened too
  // (backup semantics), so that it is refused below like a link.
  const HANDLE file =
      ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    present = error != ERROR_FILE_NOT_FOUND;
    return present ? FromError(error) : TStatus();
  }
  BY_HANDLE_FILE_INFORMATION information{};
  TStatus read;
  if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &information) ||
      (information.dwFileAttributes & kFolderLink) != 0 || information.nFileSizeHigh != 0 ||
      information.nFileSizeLow >= (1u << 20)) {
    read = TStatus::Unsupported();
  }
  char block[4096];
  for (DWORD got = 1; read.Ok() && got > 0;) {
    if (!::ReadFile(file, block, sizeof block, &got, nullptr)) read = FromLastError();
    if (read.Ok()) bytes.append(block, got);
  }
  ::CloseHandle(file);
  return read;
}

struct TNewFile::TImpl {
  std::wstring target;
  std::wstring temporary;  // empty once it replaced the target
  HANDLE handle = INVALID_HANDLE_VALUE;
  TKind kind = TKind::kSaved;
};

TNewFile::TNewFile() : impl_(std::make_unique<TImpl>()) {}

TNewFile::~TNewFile() {
  CloseQuietly(impl_->handle);
  if (!impl_->temporary.empty()) ::DeleteFileW(impl_->temporary.c_str());
}

TStatus TNewFile::Create(TFolder& folder, const std::string& name, const std::string& temporary,
                         TKind kind) {
  std::wstring path;
  if (!folder.impl_->Child(name, impl_->target) || !folder.impl_->Child(temporary, path)) {
    return FromError(ERROR_INVALID_NAME);
  }
  impl_->kind = kind;
  // CREATE_NEW: never a file, a link or a device that stands there. The
  // access is what the folder gives a new file (see above); not shared, so
  // no one else opens it while it is written; hidden until it is whole.
  const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FromLastError();
  impl_->handle = handle;
  impl_->temporary = path;
  return {};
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

TStatus TNewFile::SyncSoFar() {
  if (!::FlushFileBuffers(impl_->handle)) return FromLastError();
  return {};
}

TStatus TNewFile::Finish() {
  if (TStatus flushed = SyncSoFar(); !flushed.Ok()) return flushed;
  const HANDLE handle = impl_->handle;
  impl_->handle = INVALID_HANDLE_VALUE;
  if (!::CloseHandle(handle)) return FromLastError();
  // A saved file is shown again before it takes its name; the program's
  // own stay hidden.
  if (impl_->kind == TKind::kSaved &&
      !::SetFileAttributesW(impl_->temporary.c_str(), FILE_ATTRIBUTE_NORMAL))
    return FromLastError();
  return {};
}

TStatus TNewFile::Replace() {
  // A junction or a link to a folder cannot be moved onto: it goes first,
  // the link itself and never what it points at.
  const DWORD attributes = ::GetFileAttributesW(impl_->target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kFolderLink) == kFolderLink &&
      !::RemoveDirectoryW(impl_->target.c_str())) {
    return FromLastError();
  }
  if (TStatus moved = Move(impl_->temporary, impl_->target); !moved.Ok()) return moved;
  impl_->temporary.clear();
  return {};
}

bool SystemRefusesSaveName(std::string_view name) { return IsWindowsHazard(name); }

}  // namespace platform

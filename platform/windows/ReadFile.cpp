// Reading a file on Windows: opened by its UTF-16 name, shared for reading
// only, so that no other program can write it while it is read and one
// that holds it open for writing makes the open fail ("Access denied").
#include "platform/ReadFile.h"

#include "platform/windows/Text.h"

namespace platform {

struct TInputFile::TImpl {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::wstring name;
  BY_HANDLE_FILE_INFORMATION opened{};
  std::uint64_t size = 0;
  std::uint64_t position = 0;  // where Read() goes on
};

namespace {
TOpenResult FromOpenError(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return TOpenResult::kNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return TOpenResult::kInvalidName;
    default:  // access denied, a sharing or lock violation, and the rest
      return TOpenResult::kAccessDenied;
  }
}

// One read at `offset`. On a handle opened for synchronous use the offset
// goes in an OVERLAPPED; the handle's own file pointer is never relied on,
// so that nothing else moving it can disturb a read.
std::int64_t ReadFrom(HANDLE handle, std::uint64_t offset, char* into, std::size_t room) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  const DWORD ask = room > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(room);
  DWORD got = 0;
  if (!::ReadFile(handle, into, ask, &got, &where)) {
    return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return static_cast<std::int64_t>(got);
}
}  // namespace

TInputFile::TInputFile() : impl_(std::make_unique<TImpl>()) {}

TInputFile::~TInputFile() {
  if (impl_->handle != INVALID_HANDLE_VALUE) ::CloseHandle(impl_->handle);
}

TOpenResult TInputFile::Open(const std::string& path, const std::function<void()>& beforeOpen) {
  std::wstring name;
  if (path.empty() || !windows::Wide(path, name)) return TOpenResult::kInvalidName;
  if (beforeOpen) beforeOpen();
  // Opening never waits; what was opened is then checked itself: a folder
  // cannot be opened so, and a device, a pipe or the console is refused.
  const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FromOpenError(::GetLastError());
  BY_HANDLE_FILE_INFORMATION information{};
  LARGE_INTEGER size{};
  if (::GetFileType(handle) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(handle, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      !::GetFileSizeEx(handle, &size)) {
    ::CloseHandle(handle);
    return TOpenResult::kAccessDenied;
  }
  impl_->handle = handle;
  impl_->name = name;
  impl_->opened = information;
  impl_->size = static_cast<std::uint64_t>(size.QuadPart);
  return TOpenResult::kOpened;
}

std::uint64_t TInputFile::Size() const { return impl_->size; }

// Shared for reading only, the open file cannot be written, truncated,
// renamed or replaced by another Windows program while it is read; the
// check is the same as on POSIX all the same (a file's times can still be
// set, and a file server need not keep to the sharing): size, time of last
// write, and the file under the name (volume and file index).
bool TInputFile::Unchanged() const {
  BY_HANDLE_FILE_INFORMATION now{};
  if (!::GetFileInformationByHandle(impl_->handle, &now)) return false;
  const BY_HANDLE_FILE_INFORMATION& opened = impl_->opened;
  if (now.nFileSizeHigh != opened.nFileSizeHigh || now.nFileSizeLow != opened.nFileSizeLow ||
      now.ftLastWriteTime.dwLowDateTime != opened.ftLastWriteTime.dwLowDateTime ||
      now.ftLastWriteTime.dwHighDateTime != opened.ftLastWriteTime.dwHighDateTime) {
    return false;
  }
  // Asking for no access, the name is opened whatever the sharing.
  const HANDLE named =
      ::CreateFileW(impl_->name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION there{};
  const bool same = ::GetFileInformationByHandle(named, &there) &&
                    there.dwVolumeSerialNumber == opened.dwVolumeSerialNumber &&
                    there.nFileIndexHigh == opened.nFileIndexHigh &&
                    there.nFileIndexLow == opened.nFileIndexLow;
  ::CloseHandle(named);
  return same;
}

std::int64_t TInputFile::Read(char* into, std::size_t room) {
  const std::int64_t got = ReadFrom(impl_->handle, impl_->position, into, room);
  if (got > 0) impl_->position += static_cast<std::uint64_t>(got);
  return got;
}

}  // namespace platform

// Reading on the standard library alone: names through std::filesystem
// (bytes where the system names files by bytes, UTF-16 where by UTF-16),
// contents through a binary stream. Without the system's own calls the
// file can only be checked before it is opened, not after, and whether it
// changed only by its name's size and time of last modification.
#include "platform/ReadFile.h"

#include <filesystem>
#include <fstream>

namespace platform {

namespace fs = std::filesystem;

struct TInputFile::TImpl {
  std::ifstream stream;
  std::uint64_t size = 0;
  fs::path name;
  fs::file_time_type changed;
};

namespace {
TOpenResult Missing(const fs::path& path) {
  fs::path folder = path.parent_path();
  if (folder.empty()) folder = fs::path(".");
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  if (error == std::errc::permission_denied) return TOpenResult::kAccessDenied;
  return fs::is_directory(status) ? TOpenResult::kNotFound : TOpenResult::kInvalidName;
}
}  // namespace

TInputFile::TInputFile() : impl_(std::make_unique<TImpl>()) {}
TInputFile::~TInputFile() = default;

TOpenResult TInputFile::Open(const std::string& path, const std::function<void()>& beforeOpen) {
  if (path.empty() || path.find('\0') != std::string::npos) return TOpenResult::kInvalidName;
  const fs::path name = fs::u8path(path);
  std::error_code error;
  const fs::file_status status = fs::status(name, error);
  if (!fs::exists(status)) {
    if (error == std::errc::permission_denied) return TOpenResult::kAccessDenied;
    if (error && error != std::errc::no_such_file_or_directory) return TOpenResult::kInvalidName;
    return Missing(name);
  }
  if (!fs::is_regular_file(status)) return TOpenResult::kAccessDenied;
  if (beforeOpen) beforeOpen();
  impl_->stream.open(name, std::ios::in | std::ios::binary);
  if (!impl_->stream.is_open()) {
    return fs::exists(fs::status(name, error)) ? TOpenResult::kAccessDenied : Missing(name);
  }
  const std::uintmax_t size = fs::file_size(name, error);
  impl_->size = error ? 0 : static_cast<std::uint64_t>(size);
  impl_->name = name;
  impl_->changed = fs::last_write_time(name, error);
  return TOpenResult::kOpened;
}

std::uint64_t TInputFile::Size() const { return impl_->size; }

// Without the system's calls only the name can be looked at: its size and
// time of last modification, not which file stands under it.
bool TInputFile::Unchanged() const {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(impl_->name, error);
  if (error || size != impl_->size) return false;
  const fs::file_time_type changed = fs::last_write_time(impl_->name, error);
  return !error && changed == impl_->changed;
}

std::int64_t TInputFile::Read(char* into, std::size_t room) {
  std::ifstream& stream = impl_->stream;
  if (stream.bad()) return -1;
  if (stream.eof()) return 0;
  stream.read(into, static_cast<std::streamsize>(room));
  const std::streamsize got = stream.gcount();
  if (stream.bad()) return -1;
  return static_cast<std::int64_t>(got);
}

// One stream reads in order only.

}  // namespace platform

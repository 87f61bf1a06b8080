/*
 * Converts between the program's UTF-8 bytes and Windows UTF-16 text. Each direction makes one
 * system call to size the result and a second to fill it. It also turns a system error code into
 * its message text, without the trailing line end, and FromError wraps that text in a failed
 * status.
 */
#include "platform/windows/Text.h"

namespace platform::windows {

bool Wide(const std::string& utf8, std::wstring& wide) {
  wide.clear();
  if (utf8.empty()) return true;
  if (utf8.find('\0') != std::string::npos) return false;
  const int size = static_cast<int>(utf8.size());
  // With no output buffer the call returns the number of UTF-16 units needed. MB_ERR_INVALID_CHARS
  // makes any invalid sequence return 0, and the next line turns that into false.
  const int length =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (length <= 0) return false;
  wide.resize(static_cast<std::size_t>(length));
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), length);
  return true;
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  }
  return utf8;
}

std::string Describe(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message;
  if (length > 0 && text != nullptr) message.assign(text, length);
  // FORMAT_MESSAGE_ALLOCATE_BUFFER had the system allocate `text`, so it is freed here whether or
  // not a message came back.
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() &&
         (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
    message.pop_back();
  }
  if (message.empty()) return "Unknown error " + std::to_string(code);
  return Utf8(message);
}

TStatus FromError(DWORD code) { return TStatus::Failed(Describe(code)); }

}  // namespace platform::windows

#pragma once
// What the Windows layer's files share: names as UTF-16, converted from and
// to the UTF-8 bytes the program holds, and the system's words for an error
// code.

#include <windows.h>

#include <string>

#include "platform/Status.h"

namespace platform::windows {

// `utf8` as UTF-16; false when it is not valid UTF-8 or holds a NUL.
bool Wide(const std::string& utf8, std::wstring& wide);
std::string Utf8(const std::wstring& wide);
// The system's message for `code` (FormatMessageW), without the line end.
std::string Describe(DWORD code);
TStatus FromError(DWORD code);
inline TStatus FromLastError() { return FromError(::GetLastError()); }

}  // namespace platform::windows

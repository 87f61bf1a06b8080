// The program's file from the module's own path (GetModuleFileNameW), as
// UTF-8.
#include "platform/ProgramFile.h"

#include <algorithm>

#include "platform/windows/Text.h"

namespace platform {

std::string ProgramFile() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD got = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (got == 0) return {};
    if (got < name.size()) {
      name.resize(got);
      std::replace(name.begin(), name.end(), L'/', L'\\');  // the system's delimiter throughout
      return windows::Utf8(name);
    }
    name.resize(name.size() * 2);
  }
}

}  // namespace platform

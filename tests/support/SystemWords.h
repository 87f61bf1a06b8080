#pragma once
// The system's words for the causes the tests bring about, as the platform
// layer in use gives them: strerror's on POSIX, FormatMessage's on Windows.

#include <string>

enum class TCause {
  kNoSuchFolder,  // a folder to save into that does not exist
  kIsAFolder,     // a folder stands at the name (or the name is empty)
  kNameTooLong,   // a name longer than the file system takes
};

std::string SystemWords(TCause cause);

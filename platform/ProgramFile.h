#pragma once
// Where the running program's file is.

#include <string>

namespace platform {

// The running program's file, its name as the system spells it (bytes,
// never decoded and encoded again) with the system's path delimiter, links
// resolved; empty when the system cannot tell.
std::string ProgramFile();

}  // namespace platform

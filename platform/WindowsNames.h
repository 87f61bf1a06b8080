#pragma once
// Save names that Windows takes for something else than a file of that name
// in the folder: a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9,
// in any case, with or without an extension), an alternate data stream (a
// ":"), a name it trims (ending in a blank or a dot), or one of the
// characters < > : " / \ | ? *.

#include <string_view>

namespace platform {

// The rule itself, the same on every system, so that it is tested everywhere.
bool IsWindowsHazard(std::string_view name);
// Whether this system refuses `name` as a save name for such a reason: the
// rule above on Windows, never elsewhere.
bool SystemRefusesSaveName(std::string_view name);

}  // namespace platform

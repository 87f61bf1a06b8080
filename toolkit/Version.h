#pragma once
// The program's version, as the build gives it (project() in CMakeLists.txt).

inline constexpr const char* kVersion = OXBELT_VERSION;

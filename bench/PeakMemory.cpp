// oxbelt-peak-memory: runs a program (Windows) and reports its peak memory
// as Windows counts it: the peak working set and the peak of committed
// bytes (GetProcessMemoryInfo, read while it runs and once it ended), in MiB.
//   oxbelt-peak-memory.exe PROGRAM [ARGUMENT...]
// Its own output goes to standard error, after the program's; the exit
// status is the program's.
// windows.h first, before the header that needs it.
// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fwprintf(stderr, L"usage: oxbelt-peak-memory PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  // The program's part of this command line, as it was written.
  const wchar_t* line = ::GetCommandLineW();
  bool quoted = false;
  for (; *line != L'\0' && (quoted || (*line != L' ' && *line != L'\t')); ++line) {
    if (*line == L'"') quoted = !quoted;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  std::wstring command(line);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
    std::fwprintf(stderr, L"oxbelt-peak-memory: cannot start %ls (error %lu)\n", argv[1],
                  ::GetLastError());
    return 2;
  }
  // Read while it runs too: Wine knows a process's counters only while it
  // lives (from Linux's /proc), Windows also after it ended.
  SIZE_T workingSet = 0, committed = 0;
  const auto read = [&] {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!::GetProcessMemoryInfo(process.hProcess, &counters, sizeof counters)) return;
    if (counters.PeakWorkingSetSize > workingSet) workingSet = counters.PeakWorkingSetSize;
    if (counters.PeakPagefileUsage > committed) committed = counters.PeakPagefileUsage;
  };
  while (::WaitForSingleObject(process.hProcess, 5) == WAIT_TIMEOUT) read();
  read();
  DWORD status = 1;
  ::GetExitCodeProcess(process.hProcess, &status);
  constexpr double kMiB = 1024.0 * 1024.0;
  std::fwprintf(stderr, L"peak working set %.0f MiB, peak committed %.0f MiB\n", workingSet / kMiB,
                committed / kMiB);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

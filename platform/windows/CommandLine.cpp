#include "platform/CommandLine.h"

// windows.h first, before the headers that need it.
// clang-format off
#include "platform/windows/Text.h"
#include <shellapi.h>
// clang-format on

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
// The console's code pages as the program found them (0: no console).
UINT inputCodePage = 0;
UINT outputCodePage = 0;

// The console is shared with the shell that started the program: it is left
// in the code pages it had, however the program ends through exit().
void RestoreCodePages() {
  if (inputCodePage != 0) ::SetConsoleCP(inputCodePage);
  if (outputCodePage != 0) ::SetConsoleOutputCP(outputCodePage);
}
}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(windows::Utf8(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

bool QuotesAreSplittingLeftovers() { return true; }

void UseBytesOnStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  inputCodePage = ::GetConsoleCP();
  outputCodePage = ::GetConsoleOutputCP();
  if (outputCodePage != 0 && outputCodePage != CP_UTF8) {
    std::atexit(RestoreCodePages);
    ::SetConsoleOutputCP(CP_UTF8);
  }
}

}  // namespace platform

// argv as it is: the standard's own form, also the portable layer's.
#include "platform/CommandLine.h"

namespace platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

bool QuotesAreSplittingLeftovers() { return false; }  // argv is passed split

void UseBytesOnStandardStreams() {}

}  // namespace platform

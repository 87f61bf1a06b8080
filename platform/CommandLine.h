#pragma once
// A command-line program's arguments and standard streams as the system
// gives them.

#include <string>
#include <vector>

namespace platform {

// The arguments, the program's name first, as bytes: argv itself where the
// system passes bytes; on Windows, whose command line is UTF-16, each
// argument converted to UTF-8, so that a Hungarian file name reaches the
// loader intact.
std::vector<std::string> CommandLineArguments(int argc, char** argv);
// True where a quote in an argument can only be what the system's splitting
// of the command line leaves of a backslash before a closing quote, with
// the arguments after it joined to this one (Windows, where no name holds a
// quote).
bool QuotesAreSplittingLeftovers();
// Standard output and error take bytes as they are written (no line-end
// translation on Windows), and a console shows them as UTF-8; on Windows the
// console gets its code pages back when the program ends by exit() (a return
// from main included).
void UseBytesOnStandardStreams();

}  // namespace platform

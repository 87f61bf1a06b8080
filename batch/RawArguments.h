#pragma once
// The command line's file names as the bytes given. The parser reads the
// arguments as text, which turns bytes that are not UTF-8 into U+FFFD; file
// names and the save name are taken from argv itself instead.

#include <map>
#include <string>
#include <vector>

struct TRawArguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;  // option name (without "--") -> its last value
};

// Splits argv the way the parser does for long options that take a value
// (`--name VALUE` and `--name=VALUE`); everything else that does not start
// with "-", and all after "--", is positional.
// `arguments` holds the program's name first, as argv does.
TRawArguments RawArguments(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& valueOptions);

/*
 * Walks the arguments once after the program's name, putting plain words in `positional` and the
 * values of the listed long options in `values`. A later value for an option overwrites an earlier
 * one, and any other option is skipped.
 */
#include "batch/RawArguments.h"

#include <algorithm>

TRawArguments RawArguments(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& valueOptions) {
  const auto argc = static_cast<int>(arguments.size());
  TRawArguments raw;
  bool onlyPositional = false;
  for (int i = 1; i < argc; ++i) {
    const std::string& argument = arguments[i];
    if (onlyPositional || argument.empty() || argument[0] != '-' || argument == "-") {
      raw.positional.push_back(argument);
      continue;
    }
    if (argument == "--") {
      onlyPositional = true;
      continue;
    }
    if (argument.compare(0, 2, "--") != 0) continue;  // short options take no value here
    const std::size_t equals = argument.find('=');
    const std::string option =
        argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    if (std::find(valueOptions.begin(), valueOptions.end(), option) == valueOptions.end()) {
      continue;
    }
    if (equals != std::string::npos) {
      raw.values[option] = argument.substr(equals + 1);
    } else if (i + 1 < argc) {
      raw.values[option] = arguments[++i];
    }
  }
  return raw;
}
